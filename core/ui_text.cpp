// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui_text.h"

namespace brelk {

// Scans the pattern once and copies inserted arguments whole: with "a" and "b", "%2-%1%" becomes
// "b-a%", as the last '%' has no digit after it.
std::string fillPlaceholders(std::string_view pattern,
                             std::initializer_list<std::string_view> arguments) {
    std::string filled;
    filled.reserve(pattern.size());
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(pattern[i + 1] - '1');
            // Without an argument only the '%' is copied below; the digit follows on the next
            // turn.
            if (index < arguments.size()) {
                filled += *(arguments.begin() + index);
                i += 2;
                continue;
            }
        }
        filled += c;
        ++i;
    }
    return filled;
}

} // namespace brelk
