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
