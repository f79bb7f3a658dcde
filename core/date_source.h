// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/destination_rules.h"
#include "core/taken_date.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace brelk {

// Where the date a file is sorted by came from: its EXIF (or the format's own date fields), an
// XMP packet, a video's header, its name, its modification or creation time; None where no date
// decides (sorted by extension, card clutter left alone, a row that failed first).
enum class DateSource : std::uint8_t { Exif, Xmp, Video, FileName, Modified, Created, None };

// The source of a row sorted by `rule`, whose date taken (under the date-taken rule) reading
// gave `taken`: a file without a date taken, or whose date couldn't be read, is dated by its
// modification time, unless such files go into a folder of their own (`undatedFolder`): then no
// date decides.
DateSource dateSourceOf(SortRule rule, const std::optional<TakenDate>& taken,
                        bool undatedFolder = false);

// Its name for scripts (--json): "exif", "xmp", "video", "file-name", "modified", "created",
// "none". Never translated, never changed.
std::string_view dateSourceName(DateSource source);

} // namespace brelk
