// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace brelk {

struct CivilDate {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

bool isValidDate(const CivilDate& date);

// The nearest date a date text holds (years 1 to 9999): a file time before or after them is
// shown, and reads back, as the first or the last of those days.
CivilDate nearestRepresentableDate(const CivilDate& date);

// The user's date settings as plain data, read once from the desktop's locale.
struct DateSettings {
    // Short date pattern with the tokens d, dd, M, MM, MMM, MMMM, yyyy and quoted literals.
    std::string shortDatePattern = "dd.MM.yyyy";
    std::array<std::string, 12> longMonthNames{};       // stand-alone, for folder names
    std::array<std::string, 12> shortMonthNames{};      // for MMM in a date pattern
    std::array<std::string, 12> longMonthNamesInDate{}; // for MMMM in a date pattern
    std::string timeSeparator = ":";
};

// A two-digit (or one-digit) year would read back as 19xx, so every year field becomes "yyyy".
std::string widenYearToFourDigits(std::string_view pattern);

// The date text written into the results list (of the nearest representable date), and its
// inverse.
std::string formatDate(const CivilDate& date, const DateSettings& settings);
std::optional<CivilDate> parseDate(std::string_view text, const DateSettings& settings);

// The message of the conversion error for a text that is no date.
std::string invalidDateMessage(std::string_view text);

} // namespace brelk
