// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/media/byte_source.h"

#include <optional>
#include <string>
#include <vector>

namespace brelk {

// What a RIFF file says of when it was made, found in its lists at any depth up to a few, every
// chunk checked to lie inside its list: an AVI's "IDIT" chunk (the date the camera wrote, in
// words) and its "ICRD" (the creation date of the INFO list, "2012-09-10" or in words); a WebP's
// "EXIF" chunk (TIFF-structured Exif, at most a bounded size).
struct RiffDates {
    std::optional<std::string> idit;
    std::optional<std::string> icrd;
    std::optional<std::vector<std::uint8_t>> exif;
};
RiffDates riffDates(ByteSource& source);

} // namespace brelk
