// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/file_identity.h"

#include "platform/posix/cached_stat.h"

#include <fcntl.h>

namespace brelk {

// Tells files apart by device and inode, and turns stat results into stamps to compare later. The
// look-ups all pass through stampOf, so their stamps have one form. FolderStamps keeps the last
// folder open between calls, which pays off when paths of one folder come in a row, and falls back
// to the whole path when it can't use a folder.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool changedSince(const struct stat& before, const struct stat& after) {
    return !sameFile(before, after) || before.st_size != after.st_size ||
           before.st_mtim.tv_sec != after.st_mtim.tv_sec ||
           before.st_mtim.tv_nsec != after.st_mtim.tv_nsec ||
           before.st_ctim.tv_sec != after.st_ctim.tv_sec ||
           before.st_ctim.tv_nsec != after.st_ctim.tv_nsec;
}

FileStamp stampOf(const struct stat& info) {
    // Seconds are widened to 64 bits before the multiplication, which would overflow a 32-bit
    // type.
    constexpr std::int64_t kNs = 1'000'000'000;
    return FileStamp{static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::int64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNs + info.st_mtim.tv_nsec,
                     static_cast<std::int64_t>(info.st_ctim.tv_sec) * kNs + info.st_ctim.tv_nsec};
}

std::optional<FileStamp> stampAt(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return stampOf(info);
}

std::optional<FileStamp> stampAt(int folderFd, const std::string& name) {
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return stampOf(info);
}

std::optional<FileStamp> FolderStamps::at(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // Without a slash there is no folder part, and with one at the end no name to look up: the
    // whole path is used.
    if (slash == std::string::npos || slash + 1 == path.size()) {
        return stampAt(path);
    }
    // "/a/b" gives "/a", but "/b" would give an empty string, so the root is named outright.
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (folder != folder_) {
        // The folder's own links are followed, as a look-up of the whole path would.
        folderFd_.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        // After a failed open the remembered name is emptied. It then equals no folder, and the
        // next call tries the open again.
        folder_ = folderFd_.valid() ? folder : std::string();
    }
    if (!folderFd_.valid()) {
        return stampAt(path);
    }
    struct stat info {};
    // May answer from cached attributes, unlike the stampAt fallbacks, which use plain stat calls.
    if (cachedStat(folderFd_.get(), path.substr(slash + 1).c_str(), AT_SYMLINK_NOFOLLOW, info) !=
        0) {
        return std::nullopt;
    }
    return stampOf(info);
}

} // namespace brelk
