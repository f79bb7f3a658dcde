// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media/ebml_elements.h"

#include <limits>

namespace brelk {

namespace {

// Finds a Matroska date by descending from the file's header to the segment, its info and the date
// inside, reading only ids and sizes on the way. readNumber decodes one number and moves the
// position past it, readElement joins two of them into an id with its bounds, and findChild hops
// from one sibling's end to the next. One budget is passed by reference through the three
// searches, so it limits the whole walk and not each level. A failed read or a size that doesn't
// fit ends in an empty result.
constexpr std::uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kInfo = 0x1549A966;
constexpr std::uint32_t kDateUtc = 0x4461;
constexpr int kMaxElements = 4'096;
// Seconds from 1970-01-01 to 2001-01-01, where Matroska counts from.
constexpr std::int64_t kMatroskaEpoch = 978'307'200;
constexpr std::uint64_t kUnknownSize = std::numeric_limits<std::uint64_t>::max();

// Offsets count from the start of the source, not of the parent; `body` is the first byte after
// the size field.
struct Element {
    std::uint32_t id = 0;
    std::uint64_t body = 0;
    std::uint64_t end = 0; // past the element, or the parent's end for an unknown size
    bool unknownSize = false;
};

// A variable-length number of at most `maxBytes`: its length from the first byte's leading
// zeros; the length marker kept for an element's id, taken off for a size.
std::optional<std::uint64_t> readNumber(ByteSource& source, std::uint64_t& at, std::uint64_t end,
                                        int maxBytes, bool keepMarker) {
    std::uint8_t first = 0;
    if (at >= end || !source.read(at, {&first, 1})) {
        return std::nullopt;
    }
    int length = 1;
    // A first byte of 0x40 has its marker in the second bit, so the length is 2; 0x00 has no
    // marker and runs past maxBytes, which is refused below.
    while (length <= maxBytes && (first & (0x80 >> (length - 1))) == 0) {
        ++length;
    }
    if (length > maxBytes || end - at < static_cast<std::uint64_t>(length)) {
        return std::nullopt;
    }
    std::uint8_t bytes[8] = {};
    if (!source.read(at, std::span(bytes, static_cast<std::size_t>(length)))) {
        return std::nullopt;
    }
    at += static_cast<std::uint64_t>(length);
    if (!keepMarker) {
        // The bytes 0x40 0x02 become 0x00 0x02, a size of 2. At length 8 the mask is 0, so the
        // other seven bytes alone decide allOnes.
        bytes[0] = static_cast<std::uint8_t>(bytes[0] & (0xFF >> length));
        bool allOnes = bytes[0] == (0xFF >> length);
        for (int i = 1; i < length; ++i) {
            allOnes = allOnes && bytes[i] == 0xFF;
        }
        // A size with each value bit set, such as a lone 0xFF, means unknown. Ordinary sizes have
        // at most 56 bits and can't collide with kUnknownSize.
        if (allOnes) {
            return kUnknownSize;
        }
    }
    return bigEndian(bytes, static_cast<std::size_t>(length));
}

std::optional<Element> readElement(ByteSource& source, std::uint64_t at, std::uint64_t end) {
    const std::optional<std::uint64_t> id = readNumber(source, at, end, 4, true);
    if (!id) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> size = readNumber(source, at, end, 8, false);
    if (!size) {
        return std::nullopt;
    }
    Element element{static_cast<std::uint32_t>(*id), at, end, *size == kUnknownSize};
    if (!element.unknownSize) {
        // readNumber leaves `at` no further than `end`, so this difference can't wrap, while at +
        // *size could.
        if (*size > end - at) {
            return std::nullopt;
        }
        element.end = at + *size;
    }
    return element;
}

// The first child of [begin, end) with `id`, within the walk's budget of elements.
std::optional<Element> findChild(ByteSource& source, std::uint64_t begin, std::uint64_t end,
                                 std::uint32_t id, int& budget) {
    std::uint64_t at = begin;
    // The budget drops before each read, so starting from 4096 the searches read at most 4095
    // elements together.
    while (at < end && --budget > 0) {
        const std::optional<Element> element = readElement(source, at, end);
        if (!element) {
            return std::nullopt;
        }
        // Tested before the unknown size, so a segment of unknown size is still returned, with its
        // parent's end as its own.
        if (element->id == id) {
            return element;
        }
        if (element->unknownSize) {
            return std::nullopt; // its end is known only by parsing it
        }
        at = element->end;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> matroskaDateUtc(ByteSource& source) {
    const std::uint64_t size = source.size();
    const std::optional<Element> header = readElement(source, 0, size);
    if (!header || header->id != kEbmlHeader || header->unknownSize) {
        return std::nullopt;
    }
    int budget = kMaxElements;
    const std::optional<Element> segment = findChild(source, header->end, size, kSegment, budget);
    if (!segment) {
        return std::nullopt;
    }
    const std::optional<Element> info =
        findChild(source, segment->body, segment->end, kInfo, budget);
    if (!info || info->unknownSize) {
        return std::nullopt;
    }
    const std::optional<Element> date = findChild(source, info->body, info->end, kDateUtc, budget);
    std::uint8_t bytes[8];
    if (!date || date->unknownSize || date->end - date->body != 8 ||
        !source.read(date->body, bytes)) {
        return std::nullopt;
    }
    // Nanoseconds since 2001, signed.
    const auto nanoseconds = static_cast<std::int64_t>(bigEndian(bytes, 8));
    std::int64_t seconds = nanoseconds / 1'000'000'000;
    // Division truncates toward zero, so a time before 2001 is moved down to the second it lies
    // in: -1 nanosecond gives 0, then -1.
    if (nanoseconds % 1'000'000'000 < 0) {
        --seconds;
    }
    return seconds + kMatroskaEpoch;
}

} // namespace brelk
