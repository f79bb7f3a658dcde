// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace brelk {

// The one program-wide stop flag: set by the two "Отмена" buttons, cleared when a search starts;
// the running command reads it at its next check and returns.
inline bool StopRequested = false;

} // namespace brelk
