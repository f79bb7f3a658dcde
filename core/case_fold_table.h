// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace brelk {

struct CaseFoldPair {
    std::uint32_t from;
    std::uint32_t to;
};

// Sorted by `from`; code points below 0x80 are not in it (ASCII is folded directly).
extern const CaseFoldPair kCaseFoldTable[];
extern const std::size_t kCaseFoldTableSize;

} // namespace brelk
