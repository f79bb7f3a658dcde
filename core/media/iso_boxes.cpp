// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media/iso_boxes.h"

#include <algorithm>
#include <cstring>

namespace brelk {

namespace {

// Reads just enough of an ISO box file to get a movie's creation time or a still image's Exif
// block. isoBoxesIn lists the boxes of one byte range, and callers descend by handing it the body
// and end of a box they found. For Exif, exifItemId gets an id from the item information, itemData
// follows it through the location table to bytes of the file, and heifExifItem cuts off what
// precedes the TIFF header. Box offsets count from the start of the source. The brand and
// first-box checks work on bytes the caller has already read.
constexpr std::size_t kMaxBoxesPerLevel = 10'000;
constexpr std::size_t kMaxTableBytes = 1 << 20;    // an item table read whole
constexpr std::size_t kMaxExifItemBytes = 4 << 20; // Exif is tens of kilobytes

// Reads fields of a table held in memory; every read past its end makes it fail for good.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Zero is also what a real field may hold, so callers must ask failed() before relying on the
    // values. A width of 0 yields 0 without moving, which is how itemData reads fields the table
    // leaves out.
    std::uint64_t take(std::size_t width) {
        // at_ never passes the size, so the subtraction can't wrap, whereas at_ + width might.
        if (failed_ || width > bytes_.size() - at_) {
            failed_ = true;
            return 0;
        }
        const std::uint64_t value = bigEndian(bytes_.data() + at_, width);
        at_ += width;
        return value;
    }
    bool skip(std::size_t width) {
        if (failed_ || width > bytes_.size() - at_) {
            failed_ = true;
            return false;
        }
        at_ += width;
        return true;
    }
    std::string_view fourCc() {
        if (failed_ || bytes_.size() - at_ < 4) {
            failed_ = true;
            return {};
        }
        const auto* text = reinterpret_cast<const char*>(bytes_.data() + at_);
        at_ += 4;
        return {text, 4};
    }
    bool failed() const { return failed_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// Returns a copy, since callers pass a temporary vector that is gone after the call.
std::optional<IsoBox> firstBox(const std::vector<IsoBox>& boxes, std::string_view type) {
    const auto found =
        std::find_if(boxes.begin(), boxes.end(), [&](const IsoBox& box) { return box.is(type); });
    return found == boxes.end() ? std::nullopt : std::optional<IsoBox>(*found);
}

// A full box's body after its version and flags; nothing when too short.
std::optional<std::uint8_t> fullBoxVersion(ByteSource& source, const IsoBox& box) {
    std::uint8_t version = 0;
    if (box.end - box.body < 4 || !source.read(box.body, {&version, 1})) {
        return std::nullopt;
    }
    return version;
}

// Too large a box and a failed read both give an empty body; the cursor over it then fails on its
// first take(), which itemData checks.
std::vector<std::uint8_t> boxBody(ByteSource& source, const IsoBox& box) {
    if (box.end - box.body > kMaxTableBytes) {
        return {};
    }
    std::vector<std::uint8_t> body(static_cast<std::size_t>(box.end - box.body));
    if (!source.read(box.body, body)) {
        return {};
    }
    return body;
}

// The item id of the first item whose type is "Exif".
std::optional<std::uint32_t> exifItemId(ByteSource& source, const IsoBox& iinf) {
    const std::optional<std::uint8_t> version = fullBoxVersion(source, iinf);
    if (!version) {
        return std::nullopt;
    }
    // After the version and flags comes an entry count, 2 bytes wide in version 0 and 4 otherwise.
    // With the body at 100, version 0 entries start at 106. The count itself isn't read: the walk
    // ends with the box.
    const std::uint64_t entries = iinf.body + 4 + (*version == 0 ? 2 : 4);
    for (const IsoBox& infe : isoBoxesIn(source, entries, iinf.end)) {
        std::uint8_t header[12];
        if (!infe.is("infe") || infe.end - infe.body < sizeof header ||
            !source.read(infe.body, header)) {
            continue;
        }
        const std::uint8_t infeVersion = header[0];
        // Version 2 has a 2-byte id at 4 and a 2-byte protection index, which puts the type at 8.
        if (infeVersion == 2 && std::memcmp(header + 8, "Exif", 4) == 0) {
            return static_cast<std::uint32_t>(bigEndian(header + 4, 2));
        }
        // Version 3 widens the id to 4 bytes, so the type moves to 10 and ends at 14, beyond the
        // 12 header bytes read above.
        if (infeVersion == 3 && infe.end - infe.body >= 14) {
            std::uint8_t type[4];
            if (source.read(infe.body + 10, type) && std::memcmp(type, "Exif", 4) == 0) {
                return bigEndian32(header + 4);
            }
        }
    }
    return std::nullopt;
}

// Sizes come from 4-bit fields that could say up to 15; refusing the others keeps take() within
// the 64 bits it returns.
bool validFieldSize(std::uint64_t size) {
    return size == 0 || size == 4 || size == 8;
}

// The bytes of item `id`, stored in the file itself, from the item location table.
std::optional<std::vector<std::uint8_t>> itemData(ByteSource& source, const IsoBox& iloc,
                                                  std::uint32_t id) {
    const std::vector<std::uint8_t> body = boxBody(source, iloc);
    Cursor table(body);
    const std::uint64_t version = table.take(1);
    table.skip(3);
    const std::uint64_t sizes = table.take(1);
    const std::uint64_t moreSizes = table.take(1);
    // Each byte packs two sizes: 0x44 means 4-byte offsets and 4-byte lengths.
    const std::uint64_t offsetSize = sizes >> 4;
    const std::uint64_t lengthSize = sizes & 15;
    const std::uint64_t baseOffsetSize = moreSizes >> 4;
    // Version 0 has neither a construction method nor extent indexes, so its low four bits are
    // ignored.
    const bool hasMethod = version == 1 || version == 2;
    const std::uint64_t indexSize = hasMethod ? moreSizes & 15 : 0;
    if (table.failed() || version > 2 || !validFieldSize(offsetSize) ||
        !validFieldSize(lengthSize) || !validFieldSize(baseOffsetSize) ||
        !validFieldSize(indexSize)) {
        return std::nullopt;
    }
    const std::size_t idSize = version < 2 ? 2 : 4;
    const std::uint64_t items = table.take(idSize);
    // The item count comes from the file; stopping once the cursor has failed keeps an inflated
    // count from looping on.
    for (std::uint64_t item = 0; item < items && !table.failed(); ++item) {
        const std::uint64_t itemId = table.take(idSize);
        const std::uint64_t method = hasMethod ? table.take(2) & 15 : 0;
        const std::uint64_t dataReference = table.take(2);
        const std::uint64_t baseOffset = table.take(baseOffsetSize);
        const std::uint64_t extents = table.take(2);
        std::vector<std::uint8_t> data;
        // Only method 0, plain file offsets, with data reference 0, this same file, can be read
        // here.
        bool usable = itemId == id && method == 0 && dataReference == 0;
        for (std::uint64_t extent = 0; extent < extents && !table.failed(); ++extent) {
            table.skip(indexSize);
            const std::uint64_t offset = table.take(offsetSize);
            const std::uint64_t length = table.take(lengthSize);
            // Entries carry no length of their own, so the extents of unwanted items are still
            // read field by field to reach the next item.
            if (!usable || table.failed()) {
                continue;
            }
            const std::uint64_t start = baseOffset + offset;
            // A sum below baseOffset has wrapped around. The length limit covers the extents
            // together: data never outgrows the cap, so the subtraction stays valid, and nothing
            // is allocated before the range is known to lie in the source.
            if (start < baseOffset || length == 0 || length > kMaxExifItemBytes - data.size() ||
                start > source.size() || length > source.size() - start) {
                usable = false;
                continue;
            }
            const std::size_t had = data.size();
            // Extents are joined in table order; a failed read makes the whole item unusable.
            data.resize(had + static_cast<std::size_t>(length));
            usable = source.read(start, std::span(data).subspan(had));
        }
        // The first entry with this id decides, even when it proves unusable; later ones aren't
        // tried.
        if (itemId == id) {
            return usable && !table.failed() && !data.empty()
                       ? std::optional<std::vector<std::uint8_t>>(std::move(data))
                       : std::nullopt;
        }
    }
    return std::nullopt;
}

bool isTiffHeader(std::span<const std::uint8_t> bytes) {
    // memcmp is needed because both marks contain a zero byte, at which a string comparison would
    // stop.
    return bytes.size() >= 8 && ((std::memcmp(bytes.data(), "II*\0", 4) == 0) ||
                                 (std::memcmp(bytes.data(), "MM\0*", 4) == 0));
}

} // namespace

// Stops at the first box that doesn't fit and returns those before it, so a damaged tail doesn't
// hide the earlier boxes.
std::vector<IsoBox> isoBoxesIn(ByteSource& source, std::uint64_t begin, std::uint64_t end) {
    std::vector<IsoBox> boxes;
    end = std::min(end, source.size());
    std::uint64_t at = begin;
    while (at < end && end - at >= 8 && boxes.size() < kMaxBoxesPerLevel) {
        std::uint8_t header[16];
        // Sixteen bytes cover a 64-bit size in a single read; a small last box may have only its
        // 8-byte header left.
        const bool wide = end - at >= 16;
        if (!source.read(at, std::span(header, wide ? 16 : 8))) {
            break;
        }
        IsoBox box;
        std::memcpy(box.type.data(), header + 4, 4);
        std::uint64_t size = bigEndian32(header);
        box.body = at + 8;
        if (size == 1) { // a 64-bit size follows the type
            if (!wide) {
                break;
            }
            size = bigEndian(header + 8, 8);
            box.body = at + 16;
        } else if (size == 0) { // up to the end of its parent
            size = end - at;
        }
        // The size includes the header. One below it, such as 7, would put the end before the
        // body; refusing it also means each round advances by at least 8 bytes.
        if (size < box.body - at || size > end - at) {
            break;
        }
        box.end = at + size;
        boxes.push_back(box);
        at = box.end;
    }
    return boxes;
}

bool looksLikeIsoMedia(std::span<const std::uint8_t> head) {
    if (head.size() < 8) {
        return false;
    }
    static constexpr std::string_view kFirstBoxes[] = {"ftyp", "moov", "mdat", "wide",
                                                       "free", "skip", "pnot"};
    const std::string_view type(reinterpret_cast<const char*>(head.data()) + 4, 4);
    return std::find(std::begin(kFirstBoxes), std::end(kFirstBoxes), type) != std::end(kFirstBoxes);
}

// The view points into `head` and is valid only as long as those bytes are.
std::string_view isoMajorBrand(std::span<const std::uint8_t> head) {
    if (head.size() < 12 || std::memcmp(head.data() + 4, "ftyp", 4) != 0) {
        return {};
    }
    return {reinterpret_cast<const char*>(head.data()) + 8, 4};
}

bool isStillImageBrand(std::string_view brand) {
    // Brands are compared as four characters, so the trailing spaces of the last two are part of
    // the match.
    static constexpr std::string_view kStillBrands[] = {"heic", "heix", "heim", "heis",
                                                        "hevc", "hevx", "mif1", "msf1",
                                                        "avif", "avis", "crx ", "jxl "};
    return std::find(std::begin(kStillBrands), std::end(kStillBrands), brand) !=
           std::end(kStillBrands);
}

std::optional<std::uint64_t> movieCreationTime(ByteSource& source) {
    const std::optional<IsoBox> moov = firstBox(isoBoxesIn(source, 0, source.size()), "moov");
    if (!moov) {
        return std::nullopt;
    }
    const std::optional<IsoBox> mvhd = firstBox(isoBoxesIn(source, moov->body, moov->end), "mvhd");
    if (!mvhd) {
        return std::nullopt;
    }
    // Twelve bytes serve both versions: the time starts at 4 and is 4 bytes wide in version 0, 8
    // in version 1. It is returned as stored, without conversion to the 1970 epoch.
    std::uint8_t header[12];
    if (mvhd->end - mvhd->body < sizeof header || !source.read(mvhd->body, header)) {
        return std::nullopt;
    }
    if (header[0] == 0) {
        return bigEndian32(header + 4);
    }
    if (header[0] == 1) {
        return bigEndian(header + 4, 8);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> heifExifItem(ByteSource& source) {
    const std::optional<IsoBox> meta = firstBox(isoBoxesIn(source, 0, source.size()), "meta");
    if (!meta || meta->end - meta->body < 4) {
        return std::nullopt;
    }
    // The box's first four bytes are version and flags; its children start after them.
    const std::vector<IsoBox> parts = isoBoxesIn(source, meta->body + 4, meta->end);
    const std::optional<IsoBox> iinf = firstBox(parts, "iinf");
    const std::optional<IsoBox> iloc = firstBox(parts, "iloc");
    if (!iinf || !iloc) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> id = exifItemId(source, *iinf);
    if (!id) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> item = itemData(source, *iloc, *id);
    // The item starts with the offset of the TIFF header within the rest (past an "Exif\0\0").
    if (!item || item->size() < 4) {
        return std::nullopt;
    }
    const std::uint32_t offset = bigEndian32(item->data());
    // With an offset of 6, the TIFF data starts at byte 10 of the item: 4 for the offset field and
    // 6 for "Exif\0\0". An offset equal to the rest leaves an empty block, which isTiffHeader
    // refuses.
    if (offset > item->size() - 4) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> tiff(item->begin() + 4 + offset, item->end());
    return isTiffHeader(tiff) ? std::optional<std::vector<std::uint8_t>>(std::move(tiff))
                              : std::nullopt;
}

} // namespace brelk
