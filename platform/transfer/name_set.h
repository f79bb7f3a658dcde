// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brelk {

// A set of names held compactly: a preview of a million files remembers every name it gave
// (about 30 bytes a name here, where a node-based set took over 70). The names lie one after
// the other in one block, and an open-addressing table of their offsets finds them.
class NameSet {
public:
    bool contains(std::string_view name) const;
    // False when it was there already.
    bool insert(std::string_view name);
    std::size_t size() const { return count_; }

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    std::size_t slotOf(std::string_view name) const;
    std::string_view at(std::uint64_t offset) const;
    bool holds(std::uint64_t offset, std::string_view name) const;
    void grow();

    std::string names_;                // each name followed by '\0'
    std::vector<std::uint64_t> slots_; // offsets into names_, or kEmpty
    std::size_t count_ = 0;
};

} // namespace brelk
