// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"

#include <string>
#include <string_view>

namespace brelk {

// Writes `bytes` to the file at `path` (made, or emptied first), as a text the user saves
// (a sort's report). The bytes go as they are: a path in them that is no UTF-8 stays findable.
// A failure names the file; a file that could be made but not fully written is removed again
// rather than left half-written.
Status saveText(const std::string& path, std::string_view bytes);

} // namespace brelk
