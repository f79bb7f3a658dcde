// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal/inode_search.h"

#include "platform/posix/folder_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace brelk {

namespace {

std::optional<std::string> searchFolder(FileDescriptor fd, const std::string& path,
                                        std::uint64_t device, std::uint64_t inode, int depth) {
    FolderEntries folder(std::move(fd));
    if (!folder.valid()) {
        return std::nullopt;
    }
    std::vector<std::string> below;
    std::optional<std::string> found;
    while (const dirent* entry = folder.next()) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (static_cast<std::uint64_t>(info.st_dev) == device &&
            static_cast<std::uint64_t>(info.st_ino) == inode && !S_ISDIR(info.st_mode)) {
            found = path + "/" + name;
            break;
        }
        if (S_ISDIR(info.st_mode) && depth > 0) {
            below.push_back(name);
        }
    }
    for (const std::string& name : below) {
        if (found) {
            break;
        }
        FileDescriptor next(
            ::openat(folder.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.valid()) {
            found = searchFolder(std::move(next), path + "/" + name, device, inode, depth - 1);
        }
    }
    return found;
}

} // namespace

std::optional<std::string> findByInode(const std::string& base, std::uint64_t device,
                                       std::uint64_t inode, int depth) {
    std::string root = base;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    FileDescriptor fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return std::nullopt;
    }
    return searchFolder(std::move(fd), root, device, inode, depth);
}

} // namespace brelk
