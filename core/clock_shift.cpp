// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clock_shift.h"

#include "core/civil_days.h"

#include <charconv>
#include <cstdint>

namespace brelk {

namespace {

// Floor division: -1 second is the day before, not the same day.
std::int64_t floorDiv(std::int64_t value, std::int64_t by) {
    // Division truncates toward zero: -1 / 86400 is 0, and 0 > -1, so the result steps down to -1.
    const std::int64_t quotient = value / by;
    return quotient * by > value ? quotient - 1 : quotient;
}

// A number of digits at the front of `text`, taken off it.
std::optional<int> leadingNumber(std::string_view& text) {
    int value = 0;
    // from_chars also accepts a minus sign, so both callers check for digits first. A number too
    // large for int is an error and leaves `text` as it was.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

} // namespace

std::optional<int> parseClockShift(std::string_view text) {
    int sign = 1;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    // Tried in this order, each unit at most once: "1d2h30m" gives 1590, while "2h1d" leaves "1d"
    // over and is refused.
    static constexpr struct {
        char unit;
        std::int64_t minutes;
    } kUnits[] = {{'d', 24 * 60}, {'h', 60}, {'m', 1}};
    std::int64_t total = 0;
    bool any = false;
    for (const auto& unit : kUnits) {
        // Works on a copy, so a number that belongs to a later unit is still there for the next
        // round.
        std::string_view rest = text;
        if (rest.empty() || rest.front() < '0' || rest.front() > '9') {
            continue;
        }
        const std::optional<int> number = leadingNumber(rest);
        if (!number || rest.empty() || rest.front() != unit.unit) {
            continue; // perhaps a later unit's number
        }
        // The product is 64-bit, so a large day count cannot overflow before the limit is checked.
        total += *number * unit.minutes;
        if (total > kMaxShiftMinutes) {
            return std::nullopt;
        }
        rest.remove_prefix(1);
        text = rest;
        any = true;
    }
    // Refuses an empty text, a lone sign, and leftovers such as a number without a unit.
    if (!any || !text.empty()) {
        return std::nullopt;
    }
    return sign * static_cast<int>(total);
}

std::optional<int> parseDayStart(std::string_view text) {
    const std::size_t colon = text.find(':');
    // One or two hour digits and exactly two minute digits: "4:00" and "04:00" pass, "4:0" does
    // not.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != colon && (text[i] < '0' || text[i] > '9')) {
            return std::nullopt;
        }
    }
    std::string_view hours = text.substr(0, colon);
    std::string_view minutes = text.substr(colon + 1);
    const std::optional<int> h = leadingNumber(hours);
    const std::optional<int> m = leadingNumber(minutes);
    if (!h || !m || *h > 23 || *m > 59) {
        return std::nullopt;
    }
    return *h * 60 + *m;
}

std::string clockShiftText(int minutes) {
    std::string text(1, minutes < 0 ? '-' : '+');
    // Widened before negating, because the lowest int has no positive counterpart.
    const long long left = minutes < 0 ? -static_cast<long long>(minutes) : minutes;
    const long long days = left / (24 * 60);
    const long long hours = left / 60 % 24;
    const long long rest = left % 60;
    if (days != 0) {
        text += std::to_string(days) + 'd';
    }
    if (hours != 0) {
        text += std::to_string(hours) + 'h';
    }
    // A zero shift still needs a part, so it reads "+0m"; -1530 reads "-1d1h30m".
    if (rest != 0 || (days == 0 && hours == 0)) {
        text += std::to_string(rest) + 'm';
    }
    return text;
}

// Expects minutes that are not negative and hours of at most two digits, as each digit is made by
// hand: 245 gives "04:05".
std::string dayStartText(int minutes) {
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    std::string text;
    text += static_cast<char>('0' + hours / 10);
    text += static_cast<char>('0' + hours % 10);
    text += ':';
    text += static_cast<char>('0' + rest / 10);
    text += static_cast<char>('0' + rest % 10);
    return text;
}

FilingDate filingDate(const CivilDate& date, std::optional<int> secondsOfDay,
                      const ClockRules& rules) {
    constexpr std::int64_t kDay = 86400;
    const std::int64_t days = daysFromCivil(date);
    std::int64_t filed = days;
    bool exact = true;
    if (secondsOfDay && *secondsOfDay >= 0 && *secondsOfDay < kDay) {
        // Subtracting the day's start files early hours under the day before: 02:00 with a start
        // of 240 minutes gives 7200 - 14400 = -7200 seconds from that midnight, which floors to
        // the previous day.
        const std::int64_t seconds = days * kDay + *secondsOfDay +
                                     std::int64_t{rules.shiftMinutes} * 60 -
                                     std::int64_t{rules.dayStartMinutes} * 60;
        filed = floorDiv(seconds, kDay);
    } else {
        // Without a usable time, a shift of whole days can still be applied: -2880 moves the date
        // back two days. A shift of 90 minutes leaves the date alone and marks it inexact, as does
        // a day start other than midnight, since either could change the day.
        const bool wholeDays = rules.shiftMinutes % (24 * 60) == 0;
        filed = days + (wholeDays ? rules.shiftMinutes / (24 * 60) : 0);
        exact = wholeDays && rules.dayStartMinutes == 0;
    }
    return {nearestRepresentableDate(civilFromDays(filed)), exact};
}

} // namespace brelk
