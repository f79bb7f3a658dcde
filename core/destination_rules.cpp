#include "core/destination_rules.h"

#include <cstdio>

namespace brelk {

std::string normaliseBase(std::string_view text, char separator) {
    std::string out;
    out.reserve(text.size() + 1);
    for (char c : text) {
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
    char number[16];
    std::snprintf(number, sizeof number, "%04d", date.year);
    std::string path = number;
    path += separator;
    if (month) {
        path += dates.longMonthNames[static_cast<std::size_t>(date.month - 1)];
        path += separator;
    }
    if (day) {
        std::snprintf(number, sizeof number, "%02d", date.day);
        path += number;
        path += separator;
    }
    return path;
}

Result<std::string> destinationFolder(const std::string& base, const ResultsList& list, int row,
                                      SortRule rule, bool month, bool day,
                                      const DateSettings& dates,
                                      const std::optional<CivilDate>& taken, char separator) {
    if (rule == SortRule::Extension) {
        std::string folder = base;
        folder += list.cell(ResultsList::Extension, row);
        if (folder.back() != separator) {
            folder += separator;
        }
        return Result<std::string>::success(std::move(folder));
    }
    if (rule == SortRule::DateTaken && taken && isValidDate(*taken)) {
        return Result<std::string>::success(base +
                                            DateFolder(*taken, month, day, dates, separator));
    }
    const int column =
        rule == SortRule::CreationDate ? ResultsList::Created : ResultsList::Modified;
    Result<std::string> datePath = DateFolder(list.cell(column, row), month, day, dates, separator);
    if (!datePath) {
        return datePath;
    }
    return Result<std::string>::success(base + datePath.value());
}

} // namespace brelk
