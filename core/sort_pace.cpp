// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sort_pace.h"

#include <cstdio>

namespace brelk {

// Turns a sort's progress into a speed, a remaining time and a clock text. The speed and the
// estimate are independent readings of one SortPace, and both stay empty until it has settled.
std::optional<double> megabytesPerSecond(const SortPace& pace) {
    if (pace.elapsedMs < kPaceSettleMs) {
        return std::nullopt;
    }
    return static_cast<double>(pace.bytes) / 1e6 / (static_cast<double>(pace.elapsedMs) / 1000.0);
}

std::optional<std::int64_t> secondsLeft(const SortPace& pace) {
    if (pace.elapsedMs < kPaceSettleMs || pace.done <= 0) {
        return std::nullopt;
    }
    // Rows, not bytes: a move within a disk writes no data and still takes its time.
    const std::int64_t rowsLeft = pace.total > pace.done ? pace.total - pace.done : 0;
    // 4 of 10 rows in 3000 ms leave 6 * 3000 = 18000, and 18000 / 4000 = 4.5 rounds up to 5
    // seconds.
    const std::int64_t ms = pace.elapsedMs * rowsLeft;
    return (ms + pace.done * 1000 - 1) / (pace.done * 1000);
}

std::string clockText(std::int64_t seconds, std::string_view separator) {
    if (seconds < 0) {
        seconds = 0;
    }
    // %s needs a terminated string, which a string_view doesn't promise.
    const std::string sep(separator);
    const long long hours = seconds / 3600;
    const long long minutes = (seconds / 60) % 60;
    const long long secs = seconds % 60;
    char buffer[64];
    if (hours > 0) {
        std::snprintf(buffer, sizeof buffer, "%lld%s%02lld%s%02lld", hours, sep.c_str(), minutes,
                      sep.c_str(), secs);
    } else {
        // Minutes go unpadded when they lead.
        std::snprintf(buffer, sizeof buffer, "%lld%s%02lld", minutes, sep.c_str(), secs);
    }
    return buffer;
}

} // namespace brelk
