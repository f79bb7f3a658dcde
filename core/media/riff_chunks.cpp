// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media/riff_chunks.h"

#include <cstring>

namespace brelk {

namespace {

constexpr int kMaxDepth = 4;
constexpr int kMaxChunks = 4'096;
constexpr std::uint32_t kMaxDateText = 256;

struct Walk {
    ByteSource& source;
    int chunks = 0;
};

std::optional<std::string> findDate(Walk& walk, std::uint64_t begin, std::uint64_t end, int depth) {
    std::uint64_t at = begin;
    while (end - at >= 8 && ++walk.chunks <= kMaxChunks) {
        std::uint8_t header[12];
        if (!walk.source.read(at, std::span(header, 8))) {
            return std::nullopt;
        }
        const std::uint32_t size = littleEndian32(header + 4);
        const std::uint64_t body = at + 8;
        if (size > end - body) {
            return std::nullopt; // past its list: the rest can't be trusted
        }
        if (std::memcmp(header, "IDIT", 4) == 0) {
            if (size == 0 || size > kMaxDateText) {
                return std::nullopt;
            }
            std::string text(size, '\0');
            if (!walk.source.read(
                    body, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()))) {
                return std::nullopt;
            }
            return text;
        }
        if (std::memcmp(header, "LIST", 4) == 0 && size >= 4 && depth < kMaxDepth) {
            if (std::optional<std::string> found =
                    findDate(walk, body + 4, body + size, depth + 1)) {
                return found;
            }
        }
        at = body + size + (size & 1); // chunks are padded to an even length
        if (at > end) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> riffDateText(ByteSource& source) {
    std::uint8_t header[12];
    if (!source.read(0, header) || std::memcmp(header, "RIFF", 4) != 0) {
        return std::nullopt;
    }
    // The size the header claims is not trusted further than the file itself goes.
    const std::uint64_t claimed = std::uint64_t{littleEndian32(header + 4)} + 8;
    const std::uint64_t end = claimed < source.size() ? claimed : source.size();
    Walk walk{source};
    return findDate(walk, 12, end, 0);
}

} // namespace brelk
