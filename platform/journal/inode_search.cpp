// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal/inode_search.h"

#include "platform/posix/folder_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace brelk {

namespace {

// Every file (no folder) at most `depth` levels below the open folder, by device and inode.
void indexFolder(FileDescriptor fd, const std::string& path, int depth,
                 std::map<std::pair<std::uint64_t, std::uint64_t>, std::string>& paths) {
    FolderEntries folder(std::move(fd));
    if (!folder.valid()) {
        return;
    }
    std::vector<std::string> below;
    while (const dirent* entry = folder.next()) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        // Looked up relative to the open folder, so the full path's length doesn't matter. A link
        // is recorded under its own inode, not its target's.
        if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // With depth 3, base/2024/05/17 is reached at depth 0: its files are indexed, but
            // folders inside it are not entered.
            if (depth > 0) {
                below.push_back(name);
            }
            continue;
        }
        // The first path met for an inode stays: emplace ignores a second hard link to the same
        // file.
        paths.emplace(std::pair{static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)},
                      path + "/" + name);
    }
    for (const std::string& name : below) {
        // This folder must stay open during the loop, as each subfolder is opened relative to it.
        FileDescriptor next(
            ::openat(folder.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.valid()) {
            indexFolder(std::move(next), path + "/" + name, depth - 1, paths);
        }
    }
}

std::string withoutTrailingSeparators(std::string root) {
    // "/photos//" becomes "/photos", while "/" alone stays as it is.
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root;
}

} // namespace

void InodeIndex::walk() {
    // Set before the base is opened: if that fails, the map stays empty and later look-ups find
    // nothing without another try.
    walked_ = true;
    paths_.clear();
    const std::string root = withoutTrailingSeparators(base_);
    FileDescriptor fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
        indexFolder(std::move(fd), root, depth_, paths_);
    }
}

std::optional<std::string> InodeIndex::find(std::uint64_t device, std::uint64_t inode) {
    if (!walked_) {
        walk();
    }
    // An inode missing from the map is answered at once; only a stale path leads to a second walk.
    const auto found = paths_.find({device, inode});
    if (found == paths_.end()) {
        return std::nullopt;
    }
    // Still that file there? Else the tree has changed since the walk: walk it again, once.
    struct stat info {};
    if (::lstat(found->second.c_str(), &info) == 0 &&
        static_cast<std::uint64_t>(info.st_dev) == device &&
        static_cast<std::uint64_t>(info.st_ino) == inode) {
        return found->second;
    }
    // This clears the map, so `found` must not be used from here on.
    walk();
    const auto again = paths_.find({device, inode});
    return again != paths_.end() ? std::optional<std::string>(again->second) : std::nullopt;
}

} // namespace brelk
