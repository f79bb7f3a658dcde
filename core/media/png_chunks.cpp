// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media/png_chunks.h"

#include <cstring>
#include <string_view>

namespace brelk {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kMaxChunks = 100'000;
constexpr std::uint32_t kMaxExif = 4 << 20;
constexpr std::uint32_t kMaxText = 1024;
// A date deflates to a few dozen bytes; a writer that compressed it padded gets this much room.
constexpr std::uint32_t kMaxDeflated = 64 << 10;
// The explicit length of 14 includes the closing NUL, so a longer keyword that merely begins with
// these words doesn't match.
constexpr std::string_view kKeyword("Creation Time\0", 14);

// The text after the keyword, or its deflated stream: tEXt holds the text right after; zTXt its
// compression method (0, deflate) and the stream; iTXt its flag (1: compressed), its method and
// two more NUL-ended fields (language, translated keyword) before either.
struct CreationText {
    std::string_view bytes;
    bool deflated = false;
};
std::optional<CreationText> creationText(std::string_view chunk, std::string_view type) {
    if (chunk.substr(0, kKeyword.size()) != kKeyword) {
        return std::nullopt;
    }
    chunk.remove_prefix(kKeyword.size());
    if (type == "tEXt") {
        return CreationText{chunk, false};
    }
    if (type == "zTXt") {
        if (chunk.empty() || chunk[0] != 0) {
            return std::nullopt;
        }
        return CreationText{chunk.substr(1), true};
    }
    if (chunk.size() < 2 || chunk[0] > 1 || chunk[1] != 0) {
        return std::nullopt;
    }
    const bool deflated = chunk[0] == 1;
    chunk.remove_prefix(2);
    for (int field = 0; field < 2; ++field) {
        const std::size_t nul = chunk.find('\0');
        if (nul == std::string_view::npos) {
            return std::nullopt;
        }
        chunk.remove_prefix(nul + 1);
    }
    return CreationText{chunk, deflated};
}

} // namespace

PngDates pngDates(ByteSource& source) {
    PngDates dates;
    std::uint8_t signature[8];
    if (!source.read(0, signature) || std::memcmp(signature, kSignature, 8) != 0) {
        return dates;
    }
    const std::uint64_t size = source.size();
    std::uint64_t at = 8;
    for (int chunks = 0; chunks < kMaxChunks && size - at >= 12; ++chunks) {
        std::uint8_t header[8];
        if (!source.read(at, header)) {
            break;
        }
        const std::uint32_t length = bigEndian32(header);
        const std::string_view type(reinterpret_cast<const char*>(header) + 4, 4);
        const std::uint64_t data = at + 8;
        if (length > size - data || size - data - length < 4) {
            break; // its data and CRC run past the file
        }
        if (type == "IEND") {
            break;
        }
        if (type == "eXIf" && !dates.exif && length >= 8 && length <= kMaxExif) {
            std::vector<std::uint8_t> exif(length);
            if (source.read(data, exif)) {
                dates.exif = std::move(exif);
            }
        } else if ((type == "tEXt" || type == "iTXt" || type == "zTXt") && !dates.creationTime &&
                   !dates.deflatedCreationTime &&
                   length <= (type == "tEXt" ? kMaxText : kMaxDeflated)) {
            std::string chunk(length, '\0');
            const std::optional<CreationText> text =
                source.read(data,
                            std::span(reinterpret_cast<std::uint8_t*>(chunk.data()), chunk.size()))
                    ? creationText(chunk, type)
                    : std::nullopt;
            if (text && text->deflated) {
                dates.deflatedCreationTime.emplace(text->bytes.begin(), text->bytes.end());
            } else if (text && text->bytes.size() <= kMaxText) {
                dates.creationTime = std::string(text->bytes);
            }
        }
        at = data + length + 4;
    }
    return dates;
}

} // namespace brelk
