// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace brelk {

// Counts the CPUs in the calling thread's affinity mask. If that can't be read,
// hardware_concurrency() is used, whose 0 for "unknown" becomes 1.
std::size_t usableCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&allowed)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

} // namespace brelk
