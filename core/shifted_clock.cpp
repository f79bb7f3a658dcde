// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shifted_clock.h"

namespace brelk {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kQuarterHour = 15 * 60;
constexpr std::int64_t kDay = 24 * 60 * 60;

// Whole seconds, rounded down also before 1970: FAT keeps two seconds, ext4 nanoseconds.
std::int64_t seconds(std::int64_t ns) {
    return ns >= 0 ? ns / kNsPerSecond : -((-ns + kNsPerSecond - 1) / kNsPerSecond);
}

} // namespace

bool sameTimeOrShiftedClock(std::int64_t oneNs, std::int64_t otherNs) {
    const std::int64_t a = seconds(oneNs);
    const std::int64_t b = seconds(otherNs);
    const std::int64_t apart = a > b ? a - b : b - a;
    return apart <= kDay && apart % kQuarterHour == 0;
}

} // namespace brelk
