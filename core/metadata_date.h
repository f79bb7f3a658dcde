// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"

#include <optional>
#include <string_view>

namespace brelk {

// The calendar date of a date-time text as photos store it: EXIF's "yyyy:MM:dd HH:mm:ss" or
// XMP's ISO 8601 "yyyy-MM-dd[THH:mm[:ss][zone]]". The date is taken as written, since it is the
// camera's own clock: a zone suffix shifts nothing. Nothing for a blank, all-zero, partial
// ("2006", "2006-10") or impossible date, or for text after the date that is no time.
std::optional<CivilDate> parseMetadataDate(std::string_view text);

// The time of day (seconds, 0..86399) of a text parseMetadataDate() takes, as written: nothing
// for a date alone, no date, or an impossible time. A leap second counts as :59.
std::optional<int> parseMetadataTime(std::string_view text);

} // namespace brelk
