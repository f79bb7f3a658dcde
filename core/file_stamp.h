// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace brelk {

// What identifies a file and its state on disk, as the sorts' journal keeps it: a file is
// still "the one the sort left" only while all of these are unchanged (an edit whose tool puts
// the mtime back still moves the ctime).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;

    bool sameFile(const FileStamp& other) const {
        return device == other.device && inode == other.inode;
    }
    bool operator==(const FileStamp&) const = default;
};

} // namespace brelk
