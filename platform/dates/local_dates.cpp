// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/local_dates.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace brelk {

namespace {

constexpr std::int64_t kBucketSeconds = 900;
// 0001-01-01 00:00 and 9999-12-31 23:59:59 UTC, the ends of what a date text holds, widened by
// two days for any zone's offset; a time beyond them has the date at that end.
constexpr std::int64_t kEarliestSeconds = -62135596800 - 2 * 86400;
constexpr std::int64_t kLatestSeconds = 253402300799 + 2 * 86400;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool offsetAt(std::int64_t seconds, std::int64_t& offset) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return false;
    }
    offset = local.tm_gmtoff;
    return true;
}

} // namespace

// Howard Hinnant's days-to-civil algorithm.
CivilDate civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return CivilDate{static_cast<int>(m <= 2 ? y + 1 : y), static_cast<int>(m),
                     static_cast<int>(d)};
}

CivilDate LocalDates::dateOf(std::int64_t givenSeconds) {
    return nearestRepresentableDate(civilFromDays(floorDiv(localSeconds(givenSeconds), 86400)));
}

std::int64_t LocalDates::localSeconds(std::int64_t givenSeconds) {
    const std::int64_t seconds = std::clamp(givenSeconds, kEarliestSeconds, kLatestSeconds);
    const std::int64_t bucket = floorDiv(seconds, kBucketSeconds);
    Slot& slot = slots_[static_cast<std::size_t>(bucket) % slots_.size()];
    std::int64_t offset = 0;
    if (slot.bucket == bucket) {
        offset = slot.offsetSeconds;
    } else {
        std::int64_t atStart = 0;
        std::int64_t atEnd = 0;
        const std::int64_t start = bucket * kBucketSeconds;
        if (!offsetAt(seconds, offset)) {
            offset = 0;
        } else if (offsetAt(start, atStart) && offsetAt(start + kBucketSeconds - 1, atEnd) &&
                   atStart == atEnd && atStart == offset) {
            // One offset holds for the whole quarter hour: reuse it for its other instants.
            slot.bucket = bucket;
            slot.offsetSeconds = offset;
        }
    }
    return seconds + offset;
}

void LocalDates::forgetZone() {
    tzset();
    slots_.fill(Slot{});
}

int secondsOfDayOf(std::int64_t localSeconds) {
    return static_cast<int>(localSeconds - floorDiv(localSeconds, 86400) * 86400);
}

} // namespace brelk
