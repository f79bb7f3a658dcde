// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/removable/removable_disk.h"

#include <string>

namespace brelk {

// Why a disk was not ejected, in the user's language, in one line.
std::string ejectFailureText(const EjectFailure& failure);

// What was done to a disk that was ejected, in one line.
std::string ejectedText(const Ejected& ejected);

} // namespace brelk
