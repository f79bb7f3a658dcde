// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/open_file_limit.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace brelk {

namespace {

std::size_t descriptorsFreeNow() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    const int listing = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        // No /proc: the limit alone, less the usual few; none at all if none could be opened.
        return errno == EMFILE || errno == ENFILE
                   ? 0
                   : static_cast<std::size_t>(limit.rlim_cur > 16 ? limit.rlim_cur - 16 : 0);
    }
    std::size_t open = 0;
    alignas(8) char buffer[4096];
    for (ssize_t read = 0; (read = ::getdents64(listing, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < read;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            open += entry->d_name[0] != '.' ? 1 : 0;
            at += entry->d_reclen;
        }
    }
    ::close(listing);
    open = open > 0 ? open - 1 : 0; // the listing's own
    return limit.rlim_cur > open ? static_cast<std::size_t>(limit.rlim_cur - open) : 0;
}

} // namespace

std::size_t openFileBudget() {
    static const std::size_t budget = [] {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return std::size_t{256};
        }
        if (limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
            ::setrlimit(RLIMIT_NOFILE, &limit);
            ::getrlimit(RLIMIT_NOFILE, &limit);
        }
        // Room for the program's own descriptors, the folders and the sources being read.
        if (limit.rlim_cur > 512) {
            return static_cast<std::size_t>(limit.rlim_cur - 256);
        }
        // A low limit: half of what is free now, after what a sort opens besides its copies
        // (its journal, its folders, a source per thread, the date readers' sockets), so that
        // a group of copies never takes the descriptors the rest needs.
        const std::size_t free = descriptorsFreeNow();
        return std::max<std::size_t>(1, free > 16 ? (free - 16) / 2 : 0);
    }();
    return budget;
}

std::size_t descriptorsFree() {
    openFileBudget();
    return descriptorsFreeNow();
}

std::size_t folderDescriptorBudget(std::size_t wanted) {
    const std::size_t free = descriptorsFree();
    // A pipe and a file or two of the rest of the program at least, an eighth of the free.
    const std::size_t spare = std::max<std::size_t>(4, free / 8);
    return std::clamp<std::size_t>(free > spare ? free - spare : 1, 1,
                                   std::max<std::size_t>(1, wanted));
}

void reserveDescriptorTable() {
    static const bool reserved = [] {
        openFileBudget(); // the raised limit first: a descriptor above it can't be asked for
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 2) {
            return false;
        }
        const auto highest = static_cast<int>(
            std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(kReservedDescriptors)) - 1);
        // A descriptor at the highest number makes the table that large; it stays so once
        // closed.
        const int probe = ::open("/", O_PATH | O_CLOEXEC);
        if (probe < 0) {
            return false;
        }
        const int high = ::fcntl(probe, F_DUPFD_CLOEXEC, highest);
        ::close(probe);
        if (high < 0) {
            return false;
        }
        ::close(high);
        return true;
    }();
    static_cast<void>(reserved);
}

} // namespace brelk
