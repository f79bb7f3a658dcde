// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"

#include <cstdint>

namespace brelk {

// A time on the local wall clock, to the second: seconds since 1970-01-01 00:00 of that clock
// (an instant plus the zone's offset then), as the search turns a file's times.
struct LocalTime {
    std::int64_t seconds = 0;

    static LocalTime at(const CivilDate& date, int hour = 0, int minute = 0, int second = 0);
    // Its calendar date, the nearest a date text holds (years 1 to 9999).
    CivilDate date() const;
    int secondsOfDay() const;

    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

} // namespace brelk
