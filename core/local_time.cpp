// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/local_time.h"

#include "core/civil_days.h"

namespace brelk {

namespace {

// Converts between a civil date with a time of day and one signed count of local seconds,
// splitting the count with flooring division so that times before 1970 also fall on the right day.
constexpr std::int64_t kDaySeconds = 86400;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    // Built-in division rounds toward zero: -1 / 86400 is 0, corrected here to -1, so
    // secondsOfDay() gives 86399.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

LocalTime LocalTime::at(const CivilDate& date, int hour, int minute, int second) {
    return LocalTime{daysFromCivil(date) * kDaySeconds + hour * 3600 + minute * 60 + second};
}

CivilDate LocalTime::date() const {
    return nearestRepresentableDate(civilFromDays(floorDiv(seconds, kDaySeconds)));
}

int LocalTime::secondsOfDay() const {
    return static_cast<int>(seconds - floorDiv(seconds, kDaySeconds) * kDaySeconds);
}

} // namespace brelk
