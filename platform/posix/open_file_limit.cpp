#include "platform/posix/open_file_limit.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace brelk {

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
        // Room for the program's own descriptors, the folders and the source being read.
        return limit.rlim_cur > 512 ? static_cast<std::size_t>(limit.rlim_cur - 256)
                                    : std::size_t{64};
    }();
    return budget;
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
