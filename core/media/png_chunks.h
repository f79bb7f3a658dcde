// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/media/byte_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brelk {

// What a PNG says of when it was made: its "eXIf" chunk (TIFF-structured Exif) and the text of
// its "tEXt" or "iTXt" chunk with the keyword "Creation Time", or that text still deflated (a
// "zTXt" chunk, a compressed "iTXt"), a zlib stream for the reader to inflate within bounds.
// Chunks are walked from the signature to "IEND", each checked to lie inside the file; the CRCs
// are not checked.
struct PngDates {
    std::optional<std::vector<std::uint8_t>> exif;
    std::optional<std::string> creationTime;
    std::optional<std::vector<std::uint8_t>> deflatedCreationTime;
};
PngDates pngDates(ByteSource& source);

} // namespace brelk
