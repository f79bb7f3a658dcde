// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/removable/disk_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace brelk {

namespace {

// Finds the processes that keep a file system in use by walking /proc. diskHolders() opens each
// numbered folder, holds() compares the device of its working folder and open descriptors with the
// one asked for, and commandName() names a match. Both work relative to the opened process folder,
// so the name belongs to the process that was checked even if its number is reused meanwhile. The
// two limits count directory entries read, also those that are no number.
constexpr int kMaxProcesses = 32768;
constexpr int kMaxDescriptors = 4096;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool isNumber(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

bool onDevice(int folder, const char* name, std::uint64_t device) {
    // The device is the file system's, known to the kernel: a FUSE disk's program is not asked
    // (its files' attributes as cached), so that a slow or hung one can't hold up the scan.
    struct statx info {};
    // The links in /proc are followed, as AT_SYMLINK_NOFOLLOW is not given: the device compared is
    // that of the open file, not of /proc.
    return statx(folder, name, AT_STATX_DONT_SYNC, STATX_TYPE, &info) == 0 &&
           makedev(info.stx_dev_major, info.stx_dev_minor) == device;
}

bool holds(int process, std::uint64_t device) {
    if (onDevice(process, "cwd", device)) {
        return true;
    }
    const int fds = openat(process, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0) {
        return false;
    }
    // From here the stream owns `fds` and closes it, while the number stays usable for statx as
    // long as `dir` lives. If fdopendir fails, the descriptor is still ours to close.
    Dir dir(fdopendir(fds));
    if (!dir) {
        close(fds);
        return false;
    }
    int seen = 0;
    while (const dirent* entry = readdir(dir.get())) {
        if (++seen > kMaxDescriptors) {
            break;
        }
        if (isNumber(entry->d_name) && onDevice(fds, entry->d_name, device)) {
            return true;
        }
    }
    return false;
}

std::string commandName(int process) {
    const int file = openat(process, "comm", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return "?";
    }
    char text[64] = {};
    const ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    std::string name(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) {
        name.pop_back();
    }
    // A process that ended after the check still gets an entry, as "? (123)".
    return name.empty() ? "?" : name;
}

} // namespace

std::vector<std::string> diskHolders(std::uint64_t device, std::size_t limit) {
    std::vector<std::string> holders;
    Dir proc(opendir("/proc"));
    if (!proc) {
        return holders;
    }
    int seen = 0;
    while (const dirent* entry = readdir(proc.get())) {
        if (holders.size() >= limit || ++seen > kMaxProcesses) {
            break;
        }
        if (!isNumber(entry->d_name)) {
            continue;
        }
        const int process =
            openat(dirfd(proc.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (process < 0) {
            continue;
        }
        if (holds(process, device)) {
            holders.push_back(commandName(process) + " (" + entry->d_name + ")");
        }
        close(process);
    }
    return holders;
}

} // namespace brelk
