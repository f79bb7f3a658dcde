// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/date_text.h"

#include <cstdio>
#include <tuple>

namespace brelk {

namespace {

// Turns dates into text and back under a short date pattern. walkPattern splits the pattern into
// field runs and literal text and hands them to two callbacks: formatDate appends through them,
// parseDate consumes its text through them, and widenYearToFourDigits rebuilds the pattern.
// Sharing one walk keeps writing and reading in step. formatDate first brings the date into years
// 1 to 9999, the range parseDate's last check accepts.
bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; isValidDate checks that before it calls.
int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::size_t runLength(std::string_view pattern, std::size_t pos) {
    std::size_t end = pos;
    while (end < pattern.size() && pattern[end] == pattern[pos]) {
        ++end;
    }
    return end - pos;
}

// Pads with zeros but never cuts: 7 with minDigits 2 gives "07". The buffer holds any int at the
// widths used here, 4 at most.
void appendNumber(std::string& out, int value, int minDigits) {
    char buffer[16];
    const int written = std::snprintf(buffer, sizeof buffer, "%0*d", minDigits, value);
    out.append(buffer, static_cast<std::size_t>(written));
}

// Visits the pattern: each field token (letter and run length) or literal text in order.
template <class OnField, class OnLiteral>
bool walkPattern(std::string_view pattern, OnField onField, OnLiteral onLiteral) {
    // A callback that returns false ends the walk at once, and the walk returns false too;
    // parseDate stops this way at the first mismatch.
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        if (c == '\'') {
            const std::size_t close = pattern.find('\'', pos + 1);
            if (close == pos + 1) { // '' is a literal quote
                if (!onLiteral(std::string_view("'"))) {
                    return false;
                }
                pos += 2;
                continue;
            }
            // A quote that is never closed takes the rest of the pattern as literal text.
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            if (!onLiteral(pattern.substr(pos + 1, end - pos - 1))) {
                return false;
            }
            pos = end == pattern.size() ? end : end + 1;
            continue;
        }
        const std::size_t run = runLength(pattern, pos);
        if (c == 'd' || c == 'M' || c == 'y') {
            if (!onField(c, run)) {
                return false;
            }
        } else if (!onLiteral(pattern.substr(pos, run))) {
            return false;
        }
        pos += run;
    }
    return true;
}

// The digit limit lets fields touch: under "ddMMyyyy", "05032024" reads as 5, 3 and 2024. It also
// keeps value far from overflow. Fewer digits are accepted, but at least one is needed.
bool readNumber(std::string_view text, std::size_t& pos, std::size_t maxDigits, int& value) {
    std::size_t digits = 0;
    value = 0;
    while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

bool readName(std::string_view text, std::size_t& pos, const std::array<std::string, 12>& names,
              int& month) {
    // The longest matching name wins, so "June" is not read as "Jun" followed by "e".
    std::size_t best = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // An empty name is skipped because it would match anywhere. The comparison is exact,
        // letter case included, and of two equal names the earlier month wins.
        if (!name.empty() && name.size() > best && text.substr(pos, name.size()) == name) {
            best = name.size();
            month = static_cast<int>(i) + 1;
        }
    }
    pos += best;
    return best > 0;
}

} // namespace

bool isValidDate(const CivilDate& date) {
    // The month's range is tested before daysInMonth runs, since && stops at the first failure.
    return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12 &&
           date.day >= 1 && date.day <= daysInMonth(date.year, date.month);
}

CivilDate nearestRepresentableDate(const CivilDate& date) {
    static constexpr CivilDate kFirst{1, 1, 1};
    static constexpr CivilDate kLast{9999, 12, 31};
    // Compares year, then month, then day, so only dates outside the two bounds change; a day such
    // as 31 February 2023 comes back as it is.
    const auto key = [](const CivilDate& d) { return std::tuple(d.year, d.month, d.day); };
    if (key(date) < key(kFirst)) {
        return kFirst;
    }
    if (key(date) > key(kLast)) {
        return kLast;
    }
    return date;
}

std::string widenYearToFourDigits(std::string_view pattern) {
    std::string out;
    walkPattern(
        pattern,
        [&](char c, std::size_t run) {
            // "dd.MM.yy" becomes "dd.MM.yyyy"; day and month runs keep their length.
            out.append(c == 'y' ? 4 : run, c);
            return true;
        },
        [&](std::string_view literal) {
            // Literal text holding a field letter needs its quotes back, or the next walk would
            // read the d of 'de' as a day. Text such as "." goes out bare.
            if (literal.find_first_of("dMy'") != std::string_view::npos || literal == "'") {
                out += '\'';
                for (char ch : literal) {
                    out += ch == '\'' ? std::string("''") : std::string(1, ch);
                }
                out += '\'';
            } else {
                out += literal;
            }
            return true;
        });
    return out;
}

std::string formatDate(const CivilDate& given, const DateSettings& settings) {
    const CivilDate date = nearestRepresentableDate(given);
    std::string out;
    // The month must be 1 to 12, because it indexes the name arrays when the pattern asks for a
    // name.
    const auto monthIndex = static_cast<std::size_t>(date.month - 1);
    walkPattern(
        settings.shortDatePattern,
        [&](char c, std::size_t run) {
            if (c == 'd') {
                appendNumber(out, date.day, run >= 2 ? 2 : 1);
            } else if (c == 'M') {
                if (run >= 4) {
                    out += settings.longMonthNamesInDate[monthIndex];
                } else if (run == 3) {
                    out += settings.shortMonthNames[monthIndex];
                } else {
                    appendNumber(out, date.month, static_cast<int>(run));
                }
            } else {
                // Four digits whatever the run, so year 33 is written "0033" and still reads back
                // where digits follow it directly.
                appendNumber(out, date.year, 4);
            }
            return true;
        },
        [&](std::string_view literal) {
            out += literal;
            return true;
        });
    return out;
}

std::optional<CivilDate> parseDate(std::string_view text, const DateSettings& settings) {
    CivilDate date;
    // Shared by both callbacks: each piece of the pattern starts reading where the last one
    // stopped.
    std::size_t pos = 0;
    const bool read = walkPattern(
        settings.shortDatePattern,
        [&](char c, std::size_t run) {
            if (c == 'd') {
                return readNumber(text, pos, 2, date.day);
            }
            if (c == 'M') {
                if (run >= 4) {
                    return readName(text, pos, settings.longMonthNamesInDate, date.month);
                }
                if (run == 3) {
                    return readName(text, pos, settings.shortMonthNames, date.month);
                }
                return readNumber(text, pos, 2, date.month);
            }
            return readNumber(text, pos, 4, date.year);
        },
        [&](std::string_view literal) {
            if (text.substr(pos, literal.size()) != literal) {
                return false;
            }
            pos += literal.size();
            return true;
        });
    // Text left over after the pattern is refused. A field the pattern lacks stays 0, which
    // isValidDate turns down.
    if (!read || pos != text.size() || !isValidDate(date)) {
        return std::nullopt;
    }
    return date;
}

std::string invalidDateMessage(std::string_view text) {
    std::string message = "'";
    message += text;
    message += "' is not a valid date";
    return message;
}

} // namespace brelk
