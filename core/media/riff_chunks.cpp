// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media/riff_chunks.h"

#include <cstring>

namespace brelk {

namespace {

// Collects the date texts and the Exif block of a RIFF file in one pass. riffDates checks the tag
// and sets the end of the walk; walkChunks calls itself for "LIST" chunks and hands on the same
// Walk, so all levels share the finds and the chunk budget. A broken chunk ends the whole walk,
// but what was found before it is kept.
constexpr int kMaxDepth = 4;
constexpr int kMaxChunks = 4'096;
constexpr std::uint32_t kMaxDateText = 256;
constexpr std::uint32_t kMaxExif = 4 << 20; // Exif is tens of kilobytes

struct Walk {
    ByteSource& source;
    RiffDates dates;
    int chunks = 0;

    bool done() const { return dates.idit && dates.icrd && dates.exif; }
};

std::optional<std::string> textAt(ByteSource& source, std::uint64_t at, std::uint32_t size) {
    if (size == 0 || size > kMaxDateText) {
        return std::nullopt;
    }
    std::string text(size, '\0');
    if (!source.read(at, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()))) {
        return std::nullopt;
    }
    return text;
}

// Walks the chunks in [at, end); false when one runs past its list, where the rest can't be
// trusted.
bool walkChunks(Walk& walk, std::uint64_t at, std::uint64_t end, int depth) {
    while (end - at >= 8 && ++walk.chunks <= kMaxChunks && !walk.done()) {
        std::uint8_t header[8];
        if (!walk.source.read(at, header)) {
            return false;
        }
        const std::uint32_t size = littleEndian32(header + 4);
        const std::uint64_t body = at + 8;
        if (size > end - body) {
            return false;
        }
        const std::string_view type(reinterpret_cast<const char*>(header), 4);
        if (type == "IDIT" && !walk.dates.idit) {
            walk.dates.idit = textAt(walk.source, body, size);
        } else if (type == "ICRD" && !walk.dates.icrd) {
            walk.dates.icrd = textAt(walk.source, body, size);
        } else if (type == "EXIF" && !walk.dates.exif && size >= 8 && size <= kMaxExif) {
            std::vector<std::uint8_t> exif(size);
            if (walk.source.read(body, exif)) {
                walk.dates.exif = std::move(exif);
            }
        } else if (type == "LIST" && size >= 4 && depth < kMaxDepth) {
            // A list's body opens with its four-byte list type, so its chunks start at body + 4.
            // Lists are opened four levels deep; a deeper one is stepped over like an unknown
            // chunk.
            if (!walkChunks(walk, body + 4, body + size, depth + 1)) {
                return false;
            }
        }
        // A size of 5 takes 6 bytes. When the pad byte is missing at the end of a list, `at` lands
        // one past it, and the check below returns before the unsigned `end - at` can wrap.
        at = body + size + (size & 1); // chunks are padded to an even length
        if (at > end) {
            return false;
        }
    }
    return true;
}

} // namespace

RiffDates riffDates(ByteSource& source) {
    std::uint8_t header[12];
    if (!source.read(0, header) || std::memcmp(header, "RIFF", 4) != 0) {
        return {};
    }
    // The size the header claims is not trusted further than the file itself goes.
    const std::uint64_t claimed = std::uint64_t{littleEndian32(header + 4)} + 8;
    // The claimed size leaves out the tag and the size field, hence the 8 added to it, in 64 bits
    // so that a claim near 4 GiB doesn't wrap.
    const std::uint64_t end = claimed < source.size() ? claimed : source.size();
    Walk walk{source, {}};
    walkChunks(walk, 12, end, 0);
    return std::move(walk.dates);
}

} // namespace brelk
