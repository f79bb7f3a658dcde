// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace brelk {

// The user's home folder, as bytes, without a trailing "/" ("/" itself for a home at the root).
std::string homeFolder();

// The destination offered at start: the user's home folder + "/Sort/".
std::string defaultSortFolder();

} // namespace brelk
