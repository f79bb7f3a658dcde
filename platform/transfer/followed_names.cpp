// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/followed_names.h"

#include "core/companions.h"

namespace brelk {

void FollowedNames::expect(std::size_t row, std::string source, std::string asked) {
    const std::lock_guard lock(mutex_);
    // A row expected again gets a fresh entry with no given name but keeps its place in order_, so
    // order_ holds each row once and matches the keys of entries_.
    if (entries_.insert_or_assign(row, Entry{std::move(source), std::move(asked), std::nullopt})
            .second) {
        order_.push_back(row);
    }
    // Both containers drop the same row: the 8193rd distinct row pushes out the first one
    // expected. For a dropped row given() does nothing, keyName() returns `own` and nameFor()
    // returns none.
    while (order_.size() > kKept) {
        entries_.erase(order_.front());
        order_.pop_front();
    }
}

void FollowedNames::given(std::size_t row, const std::string& name) {
    const std::lock_guard lock(mutex_);
    if (const auto found = entries_.find(row); found != entries_.end()) {
        found->second.given = name;
    }
}

std::string FollowedNames::keyName(std::size_t row, const std::string& own) const {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(row);
    return found == entries_.end() ? own : found->second.asked;
}

std::optional<std::string> FollowedNames::nameFor(std::size_t row,
                                                  const std::string& companion) const {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(row);
    if (found == entries_.end() || !found->second.given) {
        return std::nullopt;
    }
    return companionNameLike(found->second.source, *found->second.given, companion);
}

} // namespace brelk
