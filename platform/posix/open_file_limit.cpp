#include "platform/posix/open_file_limit.h"

#include <algorithm>
#include <sys/resource.h>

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

} // namespace brelk
