// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/name_set.h"

#include <cstring>
#include <functional>

namespace brelk {

std::string_view NameSet::at(std::uint64_t offset) const {
    const char* start = names_.data() + offset;
    return {start, std::strlen(start)};
}

bool NameSet::holds(std::uint64_t offset, std::string_view name) const {
    // The name there, and its end: no need to measure the name there first.
    return names_.compare(offset, name.size(), name) == 0 && names_[offset + name.size()] == '\0';
}

std::size_t NameSet::slotOf(std::string_view name) const {
    // Linear probing from the name's hash: the slot holding it, or the first empty one.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>{}(name)&mask;; slot = (slot + 1) & mask) {
        if (slots_[slot] == kEmpty || holds(slots_[slot], name)) {
            return slot;
        }
    }
}

bool NameSet::contains(std::string_view name) const {
    return !slots_.empty() && slots_[slotOf(name)] != kEmpty;
}

void NameSet::grow() {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, kEmpty);
    for (const std::uint64_t offset : old) {
        if (offset != kEmpty) {
            slots_[slotOf(at(offset))] = offset;
        }
    }
}

bool NameSet::insert(std::string_view name) {
    // Names hold no '\0' (a file system refuses one), which ends each name in the block.
    if ((count_ + 1) * 4 > slots_.size() * 3) {
        grow();
    }
    const std::size_t slot = slotOf(name);
    if (slots_[slot] != kEmpty) {
        return false;
    }
    slots_[slot] = names_.size();
    names_.append(name).push_back('\0');
    ++count_;
    return true;
}

} // namespace brelk
