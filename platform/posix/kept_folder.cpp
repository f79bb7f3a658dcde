// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/kept_folder.h"

#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/open_folder.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace brelk {

namespace {

std::string_view pathWithoutSlash(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

} // namespace

int identifyFolder(KeptFolder& folder) {
    struct statx info {};
    // Identity and mount never change for an open folder: what the system holds will do.
    if (::statx(folder.fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC,
                STATX_TYPE | STATX_INO | STATX_MNT_ID, &info) != 0) {
        return errno;
    }
    // Size, times and link count stay zero, so `info` suits sameFile but not changedSince.
    folder.info = {};
    folder.info.st_dev = makedev(info.stx_dev_major, info.stx_dev_minor);
    folder.info.st_ino = info.stx_ino;
    folder.info.st_mode = info.stx_mode;
    folder.mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
    return 0;
}

bool folderIsAt(const KeptFolder& folder, const std::string& path) {
    struct stat now {};
    // stat follows a link, so a path that reaches the folder through one still counts.
    if (::stat(path.c_str(), &now) == 0) {
        return sameFile(now, folder.info);
    }
    if (errno != ENAMETOOLONG) {
        return false;
    }
    // Past the limit of one call: the levels are walked one at a time.
    const FileDescriptor opened(openFolder(path, O_PATH));
    return opened.valid() && ::fstat(opened.get(), &now) == 0 && sameFile(now, folder.info);
}

std::string folderRenamedTo(int fd, const std::string& path) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string now(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), now.data(), now.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= now.size() || now.front() != '/') {
        return {};
    }
    now.resize(static_cast<std::size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    if (now.ends_with(kDeleted) || now == pathWithoutSlash(path)) {
        return {};
    }
    // Still there under its path (the path may pass through a link, and differ from the
    // kernel's): not renamed. A disk that no longer answers for the open folder may still hold
    // it at its path; then only another folder at the path says it moved.
    struct stat here {};
    struct stat there {};
    if (::stat(path.c_str(), &there) == 0 && (::fstat(fd, &here) != 0 || sameFile(here, there))) {
        return {};
    }
    return now + "/";
}

std::string folderPathNow(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
    // readlink cuts a long result without an error, so a full buffer counts as unknown. A removed
    // folder's link text can still look like a path, hence the separate check.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size() || path.front() != '/' ||
        folderRemoved(fd)) {
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    return path;
}

bool folderRemoved(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return errno == ENOENT || errno == ESTALE;
    }
    return info.st_nlink == 0;
}

} // namespace brelk
