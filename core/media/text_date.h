// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"

#include <optional>
#include <string_view>

namespace brelk {

// The calendar date of a date-time text some containers write in words: an AVI's "IDIT" chunk
// ("MON SEP 10 20:52:00 2012", "Mon Sep 10 20:52:00 2012\n") or a PNG's "Creation Time" (RFC 1123
// "Sat, 10 Sep 2012 20:52:00 +0000", or just "10 Sep 2012"), besides EXIF's and ISO 8601's
// numbers. The date is taken as written, as the camera's clock gave it: a zone shifts nothing.
// Month names are English, in any case; the weekday, when given, is not checked.
std::optional<CivilDate> parseTextDate(std::string_view text);

} // namespace brelk
