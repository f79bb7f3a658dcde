// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace brelk {

// The name a disk formatted for Windows (FAT, exFAT) will take: each of : * ? " < > | \ and
// each control character becomes "_", and so does every dot or space at its end (Windows
// drops them, so "a." and "a" would be one file there). Other names come back unchanged.
std::string windowsSafeName(std::string_view name);

} // namespace brelk
