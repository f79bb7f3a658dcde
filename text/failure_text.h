// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/failure.h"

#include <string>

namespace brelk {

// A failure as the user reads it, in the user's language: the one place failures are worded.
std::string failureText(const Failure& failure);

// The wording of a failed system call's errno value alone; a value without a wording of its own
// is named by its number.
std::string errorText(int error);

} // namespace brelk
