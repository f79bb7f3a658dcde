// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/windows_names.h"

#include <cstring>

namespace brelk {

// Overwrites bytes in a copy, one for one, so the length stays the same: "a:b. " becomes "a_b__".
std::string windowsSafeName(std::string_view name) {
    std::string safe(name);
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::strchr(":*?\"<>|\\", c) != nullptr) {
            c = '_';
        }
    }
    // Stops at the first other byte from the end, so inner dots stay.
    for (auto it = safe.rbegin(); it != safe.rend() && (*it == '.' || *it == ' '); ++it) {
        *it = '_';
    }
    return safe;
}

} // namespace brelk
