// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal/inode_search.h"

#include "platform/posix/file_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace brelk {

namespace {

std::optional<std::string> searchFolder(int fd, const std::string& path, std::uint64_t device,
                                        std::uint64_t inode, int depth) {
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::string> below;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        if (::fstatat(::dirfd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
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
        const int next = ::openat(::dirfd(folder), name.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            found = searchFolder(next, path + "/" + name, device, inode, depth - 1);
        }
    }
    ::closedir(folder);
    return found;
}

} // namespace

std::optional<std::string> findByInode(const std::string& base, std::uint64_t device,
                                       std::uint64_t inode, int depth) {
    std::string root = base;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    return searchFolder(fd, root, device, inode, depth);
}

} // namespace brelk
