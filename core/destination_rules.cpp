// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/destination_rules.h"

#include <cstdio>

namespace brelk {

// Builds the folder path that a listed file is sorted into: a base followed by either the file's
// extension or the levels of a date. The destinationFolder overloads pick the date by sort rule
// and pass it to DateFolder, which joins year, month and day; the overloads with two flags fill a
// DateLevels with the MonthName layout and forward it. folderPreset spells the same levels as a
// template, so its switch and DateFolder's must change together. The date paths are appended to
// the base as it stands, so the base has to end with a separator already, as normaliseBase leaves
// it.
std::string normaliseBase(std::string_view text, char separator) {
    std::string out;
    out.reserve(text.size() + 1);
    for (char c : text) {
        // Looks at the last character written, not the last one read, so "a//b" becomes "a/b/" and
        // a leading run shrinks to one separator.
        if (c == separator && !out.empty() && out.back() == separator) {
            continue;
        }
        out += c;
    }
    if (out.empty() || out.back() != separator) {
        out += separator;
    }
    return out;
}

namespace {

std::string twoDigits(int value) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", value);
    return number;
}

} // namespace

std::string folderPreset(const DateLevels& levels) {
    std::string month;
    switch (levels.layout) {
    case FolderLayout::MonthName:
        month = "{month-name}";
        break;
    case FolderLayout::MonthNumber:
    case FolderLayout::OneLevel:
        month = "{month}";
        break;
    case FolderLayout::NumberAndName:
        month = "{month} {month-name}";
        break;
    }
    // The template separates levels with "/" whatever separator the real paths use. With month and
    // day, OneLevel gives "{year}-{month}-{day}"; with the day alone, the nested layouts give
    // "{year}/{day}".
    const char* between = levels.layout == FolderLayout::OneLevel ? "-" : "/";
    std::string text = "{year}";
    if (levels.month) {
        text += between + month;
    }
    if (levels.day) {
        text += between;
        text += "{day}";
    }
    return text;
}

Result<std::string> DateFolder(std::string_view dateText, bool month, bool day,
                               const DateSettings& dates, char separator) {
    const std::optional<CivilDate> date = parseDate(dateText, dates);
    if (!date) {
        return Result<std::string>::failure(
            failureOf(FailureKind::InvalidDate, std::string(dateText)));
    }
    return Result<std::string>::success(DateFolder(*date, month, day, dates, separator));
}

std::string DateFolder(const CivilDate& date, bool month, bool day, const DateSettings& dates,
                       char separator) {
    return DateFolder(date, DateLevels{month, day, FolderLayout::MonthName}, dates, separator);
}

std::string DateFolder(const CivilDate& date, const DateLevels& levels, const DateSettings& dates,
                       char separator) {
    char year[16];
    std::snprintf(year, sizeof year, "%04d", date.year);
    // Months count from 1 and the table from 0, so October (10) reads index 9. The name is looked
    // up in every layout, so a month outside 1 to 12 would index wrongly even where only numbers
    // are shown.
    const std::string& name = dates.longMonthNames[static_cast<std::size_t>(date.month - 1)];
    std::string month;
    switch (levels.layout) {
    case FolderLayout::MonthName:
        month = name;
        break;
    case FolderLayout::MonthNumber:
    case FolderLayout::OneLevel:
        month = twoDigits(date.month);
        break;
    case FolderLayout::NumberAndName:
        month = twoDigits(date.month) + " " + name;
        break;
    }
    // One level joins the parts of the date as ISO 8601 writes them.
    const char between = levels.layout == FolderLayout::OneLevel ? '-' : separator;
    std::string path = year;
    if (levels.month) {
        path += between;
        path += month;
    }
    if (levels.day) {
        path += between;
        path += twoDigits(date.day);
    }
    // The closing mark is the path separator even in OneLevel, where the parts are joined by "-".
    // With neither month nor day the result is just the year, such as "2006/".
    path += separator;
    return path;
}

Result<std::string> destinationFolder(const std::string& base, const ResultsList& list, int row,
                                      SortRule rule, bool month, bool day,
                                      const DateSettings& dates,
                                      const std::optional<CivilDate>& taken, char separator) {
    return destinationFolder(base, list, row, rule, DateLevels{month, day, FolderLayout::MonthName},
                             dates, taken, separator);
}

// The order of the checks sets the precedence: extension, then a valid date taken, then the
// undated folder, and last the dates of the list.
Result<std::string> destinationFolder(const std::string& base, const ResultsList& list, int row,
                                      SortRule rule, const DateLevels& levels,
                                      const DateSettings& dates,
                                      const std::optional<CivilDate>& taken, char separator) {
    if (rule == SortRule::Extension) {
        std::string folder = base;
        folder += list.extension(row);
        // A row with an empty extension leaves a base of "/out/" unchanged instead of doubling its
        // separator, while "jpg" gives "/out/jpg/".
        if (folder.back() != separator) {
            folder += separator;
        }
        return Result<std::string>::success(std::move(folder));
    }
    // An invalid date is treated like a missing one, which also keeps DateFolder's month index in
    // range.
    if (rule == SortRule::DateTaken && taken && isValidDate(*taken)) {
        return Result<std::string>::success(base + DateFolder(*taken, levels, dates, separator));
    }
    if (rule == SortRule::DateTaken && !levels.undated.empty()) {
        return Result<std::string>::success(base + levels.undated + separator);
    }
    // DateTaken arrives here when it has neither a valid date nor an undated folder, and gets the
    // modification date because only CreationDate selects Created.
    const ListedDate listed = list.date(
        rule == SortRule::CreationDate ? ResultsList::Created : ResultsList::Modified, row);
    const std::optional<CivilDate> date = dateOf(listed, dates);
    if (!date) {
        return Result<std::string>::failure(
            failureOf(FailureKind::InvalidDate, std::string(listed.text)));
    }
    return Result<std::string>::success(base + DateFolder(*date, levels, dates, separator));
}

} // namespace brelk
