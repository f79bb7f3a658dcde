// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_name_date.h"

#include <array>

namespace brelk {

namespace {

// A pattern, read left to right against the name's start:
//   %Y four digits of the year; %m %d %H %M %S two digits each of the month, day, hour,
//   minute and second; %# one or more digits (a counter, a fraction of a second);
//   any other character: itself, ASCII letters in either case.
// After the pattern, the name must end or go on with anything but a digit.
struct Pattern {
    std::string_view text;
    bool utc = false;
};

constexpr std::array<Pattern, 19> kPatterns{{
    {"IMG_%Y%m%d_%H%M%S"},                   // Android cameras
    {"VID_%Y%m%d_%H%M%S"},                   //
    {"MVIMG_%Y%m%d_%H%M%S"},                 // Google's motion photos
    {"PANO_%Y%m%d_%H%M%S"},                  //
    {"PXL_%Y%m%d_%H%M%S%#", true},           // Pixel phones: UTC, with milliseconds
    {"%Y%m%d_%H%M%S"},                       // Samsung
    {"IMG_%Y%m%d-%H%M%S"},                   //
    {"signal-%Y-%m-%d-%H%M%S"},              // Signal
    {"signal-%Y-%m-%d-%H-%M-%S"},            //
    {"IMG-%Y%m%d-WA%#"},                     // WhatsApp: the date alone
    {"VID-%Y%m%d-WA%#"},                     //
    {"WhatsApp Image %Y-%m-%d at %H.%M.%S"}, // WhatsApp's export
    {"WhatsApp Video %Y-%m-%d at %H.%M.%S"}, //
    {"photo_%Y-%m-%d_%H-%M-%S"},             // Telegram
    {"video_%Y-%m-%d_%H-%M-%S"},             //
    {"Screenshot_%Y-%m-%d-%H-%M-%S"},        // Android
    {"Screenshot_%Y%m%d-%H%M%S"},            // Samsung
    {"Screenshot %Y-%m-%d at %H.%M.%S"},     // macOS
    {"Screenshot from %Y-%m-%d %H-%M-%S"},   // GNOME
}};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysIn(int year, int month) {
    constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// `count` digits at `pos` as a number; -1 when they are not all digits or the name ends.
int digits(std::string_view name, std::size_t& pos, std::size_t count) {
    if (name.size() - pos < count) {
        return -1;
    }
    int value = 0;
    for (std::size_t end = pos + count; pos < end; ++pos) {
        if (!isDigit(name[pos])) {
            return -1;
        }
        value = value * 10 + (name[pos] - '0');
    }
    return value;
}

std::optional<NameDate> match(std::string_view name, const Pattern& pattern, int latestYear) {
    NameDate found;
    found.utc = pattern.utc;
    std::size_t pos = 0;
    for (std::size_t at = 0; at < pattern.text.size(); ++at) {
        int value = 0;
        const bool field = pattern.text[at] == '%' && at + 1 < pattern.text.size();
        switch (field ? pattern.text[++at] : '\0') {
        case 'Y':
            value = found.date.year = digits(name, pos, 4);
            break;
        case 'm':
            value = found.date.month = digits(name, pos, 2);
            break;
        case 'd':
            value = found.date.day = digits(name, pos, 2);
            break;
        case 'H':
            value = found.hour = digits(name, pos, 2);
            break;
        case 'M':
            value = found.minute = digits(name, pos, 2);
            break;
        case 'S':
            value = found.second = digits(name, pos, 2);
            break;
        case '#': {
            const std::size_t start = pos;
            while (pos < name.size() && isDigit(name[pos])) {
                ++pos;
            }
            value = pos > start ? 0 : -1;
            break;
        }
        default:
            value = pos < name.size() && lower(name[pos]) == lower(pattern.text[at]) ? 0 : -1;
            ++pos;
            break;
        }
        if (value < 0) {
            return std::nullopt;
        }
    }
    if (pos < name.size() && isDigit(name[pos])) {
        return std::nullopt;
    }
    const CivilDate& date = found.date;
    if (date.year < 1970 || date.year > latestYear || date.month < 1 || date.month > 12 ||
        date.day < 1 || date.day > daysIn(date.year, date.month) || found.hour > 23 ||
        found.minute > 59 || found.second > 59) {
        return std::nullopt;
    }
    return found;
}

} // namespace

std::optional<NameDate> dateInFileName(std::string_view name, int latestYear) {
    for (const Pattern& pattern : kPatterns) {
        if (const std::optional<NameDate> found = match(name, pattern, latestYear)) {
            return found;
        }
    }
    return std::nullopt;
}

// Howard Hinnant's days-from-civil algorithm.
std::int64_t utcSeconds(const NameDate& date) {
    const std::int64_t month = date.date.month;
    const std::int64_t year = date.date.year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear =
        (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + date.date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + date.hour * 3600 + date.minute * 60 + date.second;
}

} // namespace brelk
