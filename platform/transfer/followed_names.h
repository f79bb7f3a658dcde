// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace brelk {

// The names given to the files that others are named like (a photo and its companions,
// StageRequest::followed and nameLike), kept for those others: a companion is named after its
// photo, on the calling thread or on the one that named the photo, which may be a group later.
// Only the last few thousand are kept: a companion is staged right after its photo.
class FollowedNames {
public:
    // The file of `row`, whose own name is `source`, is staged to ask for `asked`.
    void expect(std::size_t row, std::string source, std::string asked);
    // It was given `name`.
    void given(std::size_t row, const std::string& name);
    // The name whose placement key a file named like `row` goes by (the names of a pair are
    // given by one thread, in the order staged): the name `row` asked for, else `own`.
    std::string keyName(std::size_t row, const std::string& own) const;
    // The name a companion whose own name is `companion` asks for to stay the pair of `row`
    // (companionNameLike()); none while `row` has no name.
    std::optional<std::string> nameFor(std::size_t row, const std::string& companion) const;

private:
    static constexpr std::size_t kKept = 8192;
    struct Entry {
        std::string source;
        std::string asked;
        std::optional<std::string> given;
    };
    mutable std::mutex mutex_; // the threads that give names
    std::map<std::size_t, Entry> entries_;
    std::deque<std::size_t> order_; // the rows in the order expected, oldest first
};

} // namespace brelk
