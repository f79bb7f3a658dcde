// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"

namespace brelk {

// Whether the open files `one` and `other` hold the same bytes from their first to their last:
// read side by side with pread through two bounded buffers, stopping at the first difference
// (a different length is one). A read error fails with its errno: never a "different" that
// was not seen.
Result<bool> sameBytes(int one, int other);

} // namespace brelk
