// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/civil_days.h"
#include "core/date_text.h"

#include <array>
#include <cstdint>

namespace brelk {

// Local calendar date of an instant by the zone's rules at that instant (so a summer file keeps
// its summer offset when read in winter), within the years a date text holds (1 to 9999: an
// instant beyond has the date at that end). Remembers the offset of recent quarter hours, since a
// scan asks for the same few days again and again.
class LocalDates {
public:
    CivilDate dateOf(std::int64_t secondsSinceEpoch);
    // The local wall clock of an instant as seconds since 1970-01-01 00:00 of that clock (the
    // instant plus the zone's offset then), within the same years.
    std::int64_t localSeconds(std::int64_t secondsSinceEpoch);

    // Call after TZ changed in this process.
    void forgetZone();

private:
    struct Slot {
        std::int64_t bucket = INT64_MIN;
        std::int64_t offsetSeconds = 0;
    };
    std::array<Slot, 64> slots_{};
};

// The time of day (0..86399) of a localSeconds() value.
int secondsOfDayOf(std::int64_t localSeconds);

} // namespace brelk
