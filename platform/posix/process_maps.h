// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"

#include <string>

namespace brelk {

// This process's memory map as the kernel lists it (/proc/self/maps): the libraries loaded
// into it. A test reads it to check what a program never loads.
Result<std::string> processMaps();

} // namespace brelk
