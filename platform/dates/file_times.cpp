// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/file_times.h"

namespace brelk {

// Picks whole seconds from a statx result the caller has already filled; nanoseconds are dropped.
std::int64_t creationTime(const struct statx& info) {
    if ((info.stx_mask & STATX_BTIME) != 0 && info.stx_btime.tv_sec != 0) {
        return info.stx_btime.tv_sec;
    }
    // STATX_MTIME is not tested in the mask here, so the caller's statx must have requested it.
    return info.stx_mtime.tv_sec;
}

} // namespace brelk
