// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media/movie_tags.h"

#include "core/media/iso_boxes.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace brelk {

namespace {

// Reads the creation date text and the camera's make from a movie's "moov" box. movieTags goes
// down one level at a time with isoBoxesIn, gives "meta" to readKeys first and "udta" to
// readUserData second, and both fill the same MovieTags. A field is written only while it is
// unset, so the key metadata wins over the user data, and a text that can't be read leaves its
// field open for a later box.
constexpr std::size_t kMaxText = 256;
constexpr std::size_t kMaxKeysBytes = 64 << 10;
constexpr std::uint32_t kUtf8 = 1; // the "data" box's well-known type of a UTF-8 text

// The box is returned by value because callers pass a temporary vector, gone by the next
// statement; a pointer into it would dangle.
std::optional<IsoBox> firstBox(const std::vector<IsoBox>& boxes, std::string_view type) {
    const auto found =
        std::find_if(boxes.begin(), boxes.end(), [&](const IsoBox& box) { return box.is(type); });
    return found == boxes.end() ? std::nullopt : std::optional<IsoBox>(*found);
}

std::optional<std::string> textAt(ByteSource& source, std::uint64_t at, std::uint64_t length) {
    // An empty text counts as none, so creationDate is never set to an empty string. The cap is
    // tested before the allocation, so a length from the file can't ask for more than 256 bytes.
    if (length == 0 || length > kMaxText) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    if (!source.read(at, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()))) {
        return std::nullopt;
    }
    return text;
}

// The children of a "meta" box: QuickTime's holds them right after its header, an MP4's (a full
// box) after its version and flags.
std::vector<IsoBox> metaChildren(ByteSource& source, const IsoBox& meta) {
    std::uint8_t head[8];
    if (meta.end - meta.body < 8 || !source.read(meta.body, head)) {
        return {};
    }
    // Without version and flags, these four bytes are the first child's size, which is not zero
    // for an ordinary child: 00 00 00 00 puts the children at body + 4, 00 00 00 21 at body
    // itself.
    const bool fullBox = std::memcmp(head, "\0\0\0\0", 4) == 0;
    return isoBoxesIn(source, meta.body + (fullBox ? 4 : 0), meta.end);
}

// The names of the "keys" box, by their index from 1.
std::vector<std::string> keyNames(ByteSource& source, const IsoBox& keys) {
    std::vector<std::string> names;
    std::uint8_t head[8];
    if (keys.end - keys.body < 8 || keys.end - keys.body > kMaxKeysBytes ||
        !source.read(keys.body, head)) {
        return names;
    }
    const std::uint32_t count = bigEndian32(head + 4);
    std::uint64_t at = keys.body + 8;
    // The count comes from the file, so the space left ends the loop too. An entry's size is
    // checked against that space before `at` moves, which keeps the unsigned subtraction from
    // wrapping.
    while (names.size() < count && keys.end - at >= 8) {
        std::uint8_t entry[8];
        if (!source.read(at, entry)) {
            break;
        }
        const std::uint32_t size = bigEndian32(entry);
        if (size < 8 || size > keys.end - at) {
            break;
        }
        // An entry is its size, a four-byte namespace and the name, so a size of 40 leaves 32
        // characters. A name that can't be taken still fills its slot as an empty string: items
        // refer to names by position, and dropping one would shift all the later ones.
        names.push_back(textAt(source, at + 8, size - 8).value_or(std::string()));
        at += size;
    }
    return names;
}

// The UTF-8 text of an "ilst" item: its "data" box's type, locale, then the text.
std::optional<std::string> itemText(ByteSource& source, const IsoBox& item) {
    const std::optional<IsoBox> data = firstBox(isoBoxesIn(source, item.body, item.end), "data");
    std::uint8_t head[8];
    if (!data || data->end - data->body < 8 || !source.read(data->body, head) ||
        bigEndian32(head) != kUtf8) {
        return std::nullopt;
    }
    return textAt(source, data->body + 8, data->end - data->body - 8);
}

void readKeys(ByteSource& source, const IsoBox& meta, MovieTags& tags) {
    const std::vector<IsoBox> parts = metaChildren(source, meta);
    const std::optional<IsoBox> keys = firstBox(parts, "keys");
    const std::optional<IsoBox> ilst = firstBox(parts, "ilst");
    if (!keys || !ilst) {
        return;
    }
    const std::vector<std::string> names = keyNames(source, *keys);
    for (const IsoBox& item : isoBoxesIn(source, ilst->body, ilst->end)) {
        // An item's box type is the number of its key, not a name: 00 00 00 02 picks names[1].
        // Numbers past the table are skipped, as keyNames may have stopped before the count it
        // read.
        const std::uint32_t index =
            bigEndian32(reinterpret_cast<const std::uint8_t*>(item.type.data()));
        if (index == 0 || index > names.size()) {
            continue;
        }
        const std::string& name = names[index - 1];
        if (name == "com.apple.quicktime.creationdate" && !tags.creationDate) {
            tags.creationDate = itemText(source, item);
        } else if (name == "com.apple.quicktime.make" && tags.make.empty()) {
            tags.make = itemText(source, item).value_or(std::string());
        }
    }
}

// A QuickTime user data text: its length (16 bits), its language, then the text.
std::optional<std::string> userText(ByteSource& source, const IsoBox& box) {
    std::uint8_t head[4];
    if (box.end - box.body < 4 || !source.read(box.body, head)) {
        return std::nullopt;
    }
    const std::uint64_t length = bigEndian(head, 2);
    if (length > box.end - box.body - 4) {
        return std::nullopt;
    }
    return textAt(source, box.body + 4, length);
}

void readUserData(ByteSource& source, const IsoBox& udta, MovieTags& tags) {
    for (const IsoBox& box : isoBoxesIn(source, udta.body, udta.end)) {
        const std::string_view type(box.type.data(), 4);
        // \251 is octal for the single byte 0xA9. A © typed in a UTF-8 source would be two bytes
        // and never equal a four-byte type, and a hex escape would swallow the "da" after it.
        if (type == "\251day" && !tags.creationDate) {
            tags.creationDate = userText(source, box);
        } else if (type == "\251mak" && tags.make.empty()) {
            tags.make = userText(source, box).value_or(std::string());
        } else if ((type == "CNCV" || type == "CNTH") && tags.make.empty()) {
            tags.make = "Canon";
        } else if (type == "NCDT" && tags.make.empty()) {
            tags.make = "Nikon";
        } else if (type == "GPMF" && tags.make.empty()) {
            tags.make = "GoPro";
        }
    }
}

} // namespace

MovieTags movieTags(ByteSource& source) {
    MovieTags tags;
    const std::optional<IsoBox> moov = firstBox(isoBoxesIn(source, 0, source.size()), "moov");
    if (!moov) {
        return tags;
    }
    const std::vector<IsoBox> parts = isoBoxesIn(source, moov->body, moov->end);
    if (const std::optional<IsoBox> meta = firstBox(parts, "meta")) {
        readKeys(source, *meta, tags);
    }
    if (const std::optional<IsoBox> udta = firstBox(parts, "udta")) {
        readUserData(source, *udta, tags);
    }
    return tags;
}

} // namespace brelk
