// SPDX-License-Identifier: GPL-3.0-or-later
// One file served through FUSE that can be "pulled" like a USB stick: a loop device on it is a
// disk whose every read and write starts failing with EIO at a signal, and works again at
// another (plugged back in).
//
//   brelk_pullable_file IMAGE MOUNTPOINT [FLUSH_MS [READ_MS]]
//
// MOUNTPOINT/disk is IMAGE, read and written through. SIGUSR1: every read, write, fsync and
// fallocate of it fails with EIO from then on; SIGUSR2: they pass through again, at once. SIGHUP:
// from then on each fsync (a flush of the disk on it: a sync of its file system) first takes
// FLUSH_MS, and each read READ_MS, as on a slow stick, until SIGUSR2. Runs in the foreground on
// one thread until unmounted.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kName = "/disk";
volatile sig_atomic_t pulled = 0;
volatile sig_atomic_t slow = 0;
int image = -1;
long flushMilliseconds = 0;
long readMilliseconds = 0;

void slowDown(int) {
    slow = 1;
}

// Waits `milliseconds` while the disk is slow.
void dawdle(long milliseconds) {
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (slow && ::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void pull(int) {
    pulled = 1;
}

void plugIn(int) {
    pulled = 0;
    slow = 0;
}

int getattrOf(const char* path, struct stat* st, fuse_file_info*) {
    if (std::strcmp(path, "/") == 0) {
        *st = {};
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, kName) != 0) {
        return -ENOENT;
    }
    if (::fstat(image, st) != 0) {
        return -errno;
    }
    return 0;
}

int readdirOf(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
              fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) {
        return -ENOENT;
    }
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, kName + 1, nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int openOf(const char* path, fuse_file_info* info) {
    if (std::strcmp(path, kName) != 0) {
        return -ENOENT;
    }
    // No page cache of our own: what the loop device writes reaches this program at once.
    info->direct_io = 1;
    return 0;
}

int readOf(const char*, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    if (pulled) {
        return -EIO;
    }
    dawdle(readMilliseconds);
    const ssize_t got = ::pread(image, buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int writeOf(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info*) {
    if (pulled) {
        return -EIO;
    }
    const ssize_t put = ::pwrite(image, buffer, size, offset);
    return put < 0 ? -errno : static_cast<int>(put);
}

int fsyncOf(const char*, int, fuse_file_info*) {
    if (pulled) {
        return -EIO;
    }
    dawdle(flushMilliseconds);
    return ::fdatasync(image) == 0 ? 0 : -errno;
}

int fallocateOf(const char*, int mode, off_t offset, off_t length, fuse_file_info*) {
    if (pulled) {
        return -EIO;
    }
    return ::fallocate(image, mode, offset, length) == 0 ? 0 : -errno;
}

int truncateOf(const char*, off_t, fuse_file_info*) {
    return -EPERM; // the disk keeps its size
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fputs("usage: brelk_pullable_file IMAGE MOUNTPOINT [FLUSH_MS [READ_MS]]\n", stderr);
        return 2;
    }
    flushMilliseconds = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
    readMilliseconds = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 0;
    image = ::open(argv[1], O_RDWR | O_CLOEXEC);
    if (image < 0) {
        std::perror(argv[1]);
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = pull;
    ::sigaction(SIGUSR1, &action, nullptr);
    action.sa_handler = plugIn;
    ::sigaction(SIGUSR2, &action, nullptr);
    action.sa_handler = slowDown;
    ::sigaction(SIGHUP, &action, nullptr);
    fuse_operations operations{};
    operations.getattr = getattrOf;
    operations.readdir = readdirOf;
    operations.open = openOf;
    operations.read = readOf;
    operations.write = writeOf;
    operations.fsync = fsyncOf;
    operations.fallocate = fallocateOf;
    operations.truncate = truncateOf;
    std::string program = argv[0];
    std::string mountPoint = argv[2];
    std::string foreground = "-f";
    std::string oneThread = "-s";
    char* arguments[] = {program.data(), foreground.data(), oneThread.data(), mountPoint.data(),
                         nullptr};
    return fuse_main(4, arguments, &operations, nullptr);
}
