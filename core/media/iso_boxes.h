// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/media/byte_source.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace brelk {

// The boxes of ISO base media files (MP4, MOV, 3GP, HEIC, AVIF), read without trusting any size:
// a box is seen only when its header and its whole body lie inside its parent, sizes of 32 and
// 64 bits alike, in any order, at most a few thousand per level.
struct IsoBox {
    std::array<char, 4> type{};
    std::uint64_t body = 0; // offset of the first byte after the header
    std::uint64_t end = 0;  // offset just past the box

    bool is(std::string_view name) const { return std::string_view(type.data(), 4) == name; }
};

// The boxes in [begin, end), in order, up to the first one that doesn't fit.
std::vector<IsoBox> isoBoxesIn(ByteSource& source, std::uint64_t begin, std::uint64_t end);

// Whether the file starts the way a box-structured file does ("ftyp", or an old QuickTime
// movie's first box).
bool looksLikeIsoMedia(std::span<const std::uint8_t> head);
// The major brand of a file that starts with "ftyp", else empty.
std::string_view isoMajorBrand(std::span<const std::uint8_t> head);
// Still images stored as ISO media (HEIF, AVIF, Canon CR3, JPEG XL): read for Exif, not as movies.
bool isStillImageBrand(std::string_view brand);

// The creation time of the movie header ("moov"/"mvhd"): seconds since 1904-01-01 UTC, as
// written; nothing when there is no whole movie box or header.
std::optional<std::uint64_t> movieCreationTime(ByteSource& source);

// The TIFF-structured Exif data of a HEIF or AVIF image's "Exif" item (found through the
// "meta" box's item infos and locations), at most a bounded size; nothing when there is none.
std::optional<std::vector<std::uint8_t>> heifExifItem(ByteSource& source);

} // namespace brelk
