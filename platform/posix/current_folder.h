// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"

#include <string>

namespace brelk {

// The process's current folder as the bytes the kernel gives, or why it has none (removed
// meanwhile, or above a folder the user may not read).
Result<std::string> currentFolder();

} // namespace brelk
