// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/metadata_date.h"

#include <algorithm>

namespace brelk {

namespace {

// Reads a date or a time of day from fixed columns: year at 0, month at 5, day at 8, hour at 11,
// minute at 14, second at 17. parseMetadataTime first passes the text to parseMetadataDate, which
// settles the layout, then trims again, since the trimming there changed only that function's own
// view.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Exactly `digits` digits at `pos`.
std::optional<int> fixedNumber(std::string_view text, std::size_t pos, std::size_t digits) {
    // Checked before a character is read, so callers may name a column past the end of a short
    // text.
    if (pos + digits > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = pos; i < pos + digits; ++i) {
        if (!isDigit(text[i])) {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

namespace {

std::string_view trimmed(std::string_view text) {
    // Some writers pad the field with spaces or end it with NUL.
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    return text;
}

} // namespace

std::optional<CivilDate> parseMetadataDate(std::string_view text) {
    text = trimmed(text);
    const std::optional<int> year = fixedNumber(text, 0, 4);
    const std::optional<int> month = fixedNumber(text, 5, 2);
    const std::optional<int> day = fixedNumber(text, 8, 2);
    if (!year || !month || !day) {
        return std::nullopt;
    }
    // Columns 4 and 7 exist here, since the day was read from 8 and 9. The separators must match:
    // "2012:09-10" is refused.
    const char separator = text[4];
    if ((separator != ':' && separator != '-') || text[7] != separator) {
        return std::nullopt;
    }
    // A time, if any, follows after a space (EXIF) or a 'T' (ISO 8601) and starts with "HH:".
    if (text.size() > 10) {
        // The hour's range is not checked here: "2012-09-10 99:" still gives its date, and
        // parseMetadataTime refuses it.
        const char between = text[10];
        if ((between != ' ' && between != 'T') || !fixedNumber(text, 11, 2) || text.size() < 14 ||
            text[13] != ':') {
            return std::nullopt;
        }
    }
    const CivilDate date{*year, *month, *day};
    if (!isValidDate(date)) {
        return std::nullopt;
    }
    return date;
}

std::optional<int> parseMetadataTime(std::string_view text) {
    if (!parseMetadataDate(text)) {
        return std::nullopt;
    }
    text = trimmed(text);
    const std::optional<int> hour = fixedNumber(text, 11, 2);
    const std::optional<int> minute = fixedNumber(text, 14, 2);
    if (!hour || !minute || *hour > 23 || *minute > 59) {
        return std::nullopt;
    }
    int second = 0;
    // Without a ':' here, as in "20:52Z", the seconds stay 0 and the rest is ignored.
    if (text.size() > 16 && text[16] == ':') {
        const std::optional<int> given = fixedNumber(text, 17, 2);
        if (!given || *given > 60) {
            return std::nullopt;
        }
        second = std::min(*given, 59);
    }
    return *hour * 3600 + *minute * 60 + second;
}

} // namespace brelk
