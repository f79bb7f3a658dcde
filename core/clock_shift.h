// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace brelk {

// How a date taken becomes the date a file is filed by: the camera's clock set wrong by
// `shiftMinutes` is put right ("Сдвиг часов"), and a day begins at `dayStartMinutes` after
// midnight ("День начинается в"), so a night's photos before that hour stay on the evening's
// day. The defaults change nothing.
struct ClockRules {
    int shiftMinutes = 0;    // added to the clock; within ±kMaxShiftMinutes
    int dayStartMinutes = 0; // 0 .. 23*60+59
    bool changesNothing() const { return shiftMinutes == 0 && dayStartMinutes == 0; }
    friend bool operator==(const ClockRules&, const ClockRules&) = default;
};

constexpr int kMaxShiftMinutes = 3660 * 24 * 60; // ten years and more: beyond, a typing error

// "[+|-][Nd][Nh][Nm]": "+1h", "-2d3h30m", "45m", "+0m"; at least one part, each once, in
// that order; within kMaxShiftMinutes. Nothing for anything else.
std::optional<int> parseClockShift(std::string_view text);

// "HH:MM" (or "H:MM"), 00:00 to 23:59. Nothing for anything else.
std::optional<int> parseDayStart(std::string_view text);

// The texts the two parsers read back: "+1d2h30m", "-45m", "+0m"; "03:00".
std::string clockShiftText(int minutes);
std::string dayStartText(int minutes);

// The date to file by of a file taken on `date` at `secondsOfDay` (0..86399) of its local clock.
// Without a time of day known, only a shift of whole days moves the date (the hours of another
// shift and the day's start can't be placed); `exact` then says whether the rules were applied
// in full, for the caller to note a file they couldn't be. A result before year 1 or after 9999
// is held at the nearest representable date.
struct FilingDate {
    CivilDate date;
    bool exact = true;
    friend bool operator==(const FilingDate&, const FilingDate&) = default;
};
FilingDate filingDate(const CivilDate& date, std::optional<int> secondsOfDay,
                      const ClockRules& rules);

} // namespace brelk
