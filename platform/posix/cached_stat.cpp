// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/cached_stat.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sysmacros.h>

namespace brelk {

// Asks statx for a file's basic attributes, letting the system answer from what it holds, and
// copies them into an ordinary struct stat. Callers can then use the result with code written for
// fstatat.
int cachedStat(int folder, const char* name, int flags, struct stat& info) {
    struct statx got {};
    if (::statx(folder, name, flags | AT_STATX_DONT_SYNC, STATX_BASIC_STATS, &got) != 0) {
        return errno;
    }
    // Clears whatever the caller's struct held, so fields not set below are zero.
    info = {};
    // statx gives the device in two parts; joined, it compares with an st_dev from fstat.
    info.st_dev = makedev(got.stx_dev_major, got.stx_dev_minor);
    info.st_ino = got.stx_ino;
    info.st_mode = got.stx_mode;
    info.st_nlink = got.stx_nlink;
    info.st_uid = got.stx_uid;
    info.st_gid = got.stx_gid;
    info.st_rdev = makedev(got.stx_rdev_major, got.stx_rdev_minor);
    info.st_size = static_cast<off_t>(got.stx_size);
    info.st_blksize = static_cast<blksize_t>(got.stx_blksize);
    info.st_blocks = static_cast<blkcnt_t>(got.stx_blocks);
    info.st_atim = {got.stx_atime.tv_sec, got.stx_atime.tv_nsec};
    info.st_mtim = {got.stx_mtime.tv_sec, got.stx_mtime.tv_nsec};
    info.st_ctim = {got.stx_ctime.tv_sec, got.stx_ctime.tv_nsec};
    return 0;
}

} // namespace brelk
