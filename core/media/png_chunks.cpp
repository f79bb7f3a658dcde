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
constexpr std::string_view kKeyword("Creation Time\0", 14);

// The text after the keyword: tEXt holds it right after; uncompressed iTXt after its flags and
// two more NUL-ended fields (language, translated keyword).
std::optional<std::string> creationText(std::string_view chunk, bool international) {
    if (chunk.substr(0, kKeyword.size()) != kKeyword) {
        return std::nullopt;
    }
    chunk.remove_prefix(kKeyword.size());
    if (international) {
        if (chunk.size() < 2 || chunk[0] != 0) {
            return std::nullopt; // compressed
        }
        chunk.remove_prefix(2);
        for (int field = 0; field < 2; ++field) {
            const std::size_t nul = chunk.find('\0');
            if (nul == std::string_view::npos) {
                return std::nullopt;
            }
            chunk.remove_prefix(nul + 1);
        }
    }
    return std::string(chunk);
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
        } else if ((type == "tEXt" || type == "iTXt") && !dates.creationTime &&
                   length <= kMaxText) {
            std::string text(length, '\0');
            if (source.read(data,
                            std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()))) {
                dates.creationTime = creationText(text, type == "iTXt");
            }
        }
        at = data + length + 4;
    }
    return dates;
}

} // namespace brelk
