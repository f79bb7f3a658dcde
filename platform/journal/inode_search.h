// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace brelk {

// The file with a device and inode at most `depth` folder levels below `base` (a sort's
// destination: year, month, day), links not followed. A move within one disk keeps the inode:
// after a crash that cut the journal short, this finds where such files went. The tree is
// walked once, at the first look-up, and its files' paths kept by inode; a path found that no
// longer holds the file (the tree changed since) has the tree walked again.
class InodeIndex {
public:
    explicit InodeIndex(std::string base, int depth = 3) : base_(std::move(base)), depth_(depth) {}
    std::optional<std::string> find(std::uint64_t device, std::uint64_t inode);

private:
    void walk();

    std::string base_;
    int depth_;
    bool walked_ = false;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> paths_;
};

} // namespace brelk
