// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/media_fixtures.h"

namespace brelk::testing::media {

namespace {

std::string bytesOf(std::uint64_t value, int count, bool big) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (big ? count - 1 - i : i);
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> shift) & 0xff);
    }
    return bytes;
}

std::uint32_t size32(std::size_t size) {
    return static_cast<std::uint32_t>(size);
}

} // namespace

std::string bigEndian16(std::uint16_t value) {
    return bytesOf(value, 2, true);
}
std::string bigEndian32(std::uint32_t value) {
    return bytesOf(value, 4, true);
}
std::string bigEndian64(std::uint64_t value) {
    return bytesOf(value, 8, true);
}
std::string littleEndian16(std::uint16_t value) {
    return bytesOf(value, 2, false);
}
std::string littleEndian32(std::uint32_t value) {
    return bytesOf(value, 4, false);
}

std::string box(std::string_view type, std::string_view payload) {
    return bigEndian32(size32(8 + payload.size())) + std::string(type) + std::string(payload);
}

std::string fullBox(std::string_view type, int version, std::string_view payload) {
    return box(type, std::string(1, static_cast<char>(version)) + std::string(3, '\0') +
                         std::string(payload));
}

std::uint64_t quickTimeSeconds(std::int64_t unixSeconds) {
    return static_cast<std::uint64_t>(unixSeconds + 2'082'844'800);
}

std::string movie(std::string_view brand, std::uint64_t created, int version, int mediaBytes) {
    std::string header = std::string(1, static_cast<char>(version)) + std::string(3, '\0');
    const std::uint64_t modified = created + 3600;
    if (version == 1) {
        header +=
            bigEndian64(created) + bigEndian64(modified) + bigEndian32(600) + bigEndian64(6000);
    } else {
        header += bigEndian32(static_cast<std::uint32_t>(created)) +
                  bigEndian32(static_cast<std::uint32_t>(modified)) + bigEndian32(600) +
                  bigEndian32(6000);
    }
    header += bigEndian32(0x00010000) + std::string("\x01\x00", 2) + std::string(10, '\0');
    for (std::uint32_t cell : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) {
        header += bigEndian32(cell);
    }
    header += std::string(24, '\0') + bigEndian32(2);
    std::string bytes = box("ftyp", std::string(brand) + bigEndian32(0x200) + std::string(brand));
    if (mediaBytes > 0) {
        bytes += box("mdat", std::string(static_cast<std::size_t>(mediaBytes), '\x5a'));
    }
    return bytes + box("moov", box("mvhd", header));
}

std::string movieAfterWideMediaData(std::uint64_t created) {
    const std::string whole = movie("isom", created);
    const std::string media(3000, '\x5a');
    return whole.substr(0, 20) + bigEndian32(1) + "mdat" + bigEndian64(16 + media.size()) + media +
           whole.substr(20);
}

std::string tiffWithDate(std::string_view date, bool inIfd0) {
    const auto entry = [](std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                          std::uint32_t value) {
        return littleEndian16(tag) + littleEndian16(type) + littleEndian32(count) +
               littleEndian32(value);
    };
    const std::string text = std::string(date) + '\0';
    const std::uint32_t count = size32(text.size());
    const std::string bytes = std::string("II*\0", 4) + littleEndian32(8);
    if (inIfd0) { // IFD0 at 8: one entry (18 bytes), the text at 26
        return bytes + littleEndian16(1) + entry(0x9003, 2, count, 26) + littleEndian32(0) + text;
    }
    // IFD0 at 8 points to the Exif IFD at 26, whose entry's text is at 44.
    return bytes + littleEndian16(1) + entry(0x8769, 4, 1, 26) + littleEndian32(0) +
           littleEndian16(1) + entry(0x9003, 2, count, 44) + littleEndian32(0) + text;
}

std::string heicWithExif(std::string_view tiff) {
    const std::string item = bigEndian32(6) + std::string("Exif\0\0", 6) + std::string(tiff);
    const std::string ftyp = box("ftyp", "heic" + bigEndian32(0) + "mif1heic");
    const std::string hdlr = fullBox("hdlr", 0, bigEndian32(0) + "pict" + std::string(13, '\0'));
    const std::string iinf = fullBox(
        "iinf", 0,
        bigEndian16(2) +
            fullBox("infe", 2, bigEndian16(1) + bigEndian16(0) + "hvc1" + std::string(1, '\0')) +
            fullBox("infe", 2, bigEndian16(2) + bigEndian16(0) + "Exif" + std::string(1, '\0')));
    const auto iloc = [&](std::uint32_t offset) {
        // Offset and length sizes 4, base offset and index sizes 0. The image lies in two
        // extents, as an encoder that writes in pieces leaves it; the Exif in one.
        return fullBox("iloc", 1,
                       std::string("\x44\x00", 2) + bigEndian16(2) + bigEndian16(1) +
                           bigEndian16(0) + bigEndian16(0) + bigEndian16(2) + bigEndian32(offset) +
                           bigEndian32(1) + bigEndian32(offset + 1) + bigEndian32(1) +
                           bigEndian16(2) + bigEndian16(0) + bigEndian16(0) + bigEndian16(1) +
                           bigEndian32(offset) + bigEndian32(size32(item.size())));
    };
    const auto meta = [&](std::uint32_t offset) {
        return fullBox("meta", 0, hdlr + iinf + iloc(offset));
    };
    const std::uint32_t dataAt = size32(ftyp.size() + meta(0).size() + 8);
    return ftyp + meta(dataAt) + box("mdat", item);
}

std::string riffChunk(std::string_view type, std::string_view payload) {
    std::string chunk =
        std::string(type) + littleEndian32(size32(payload.size())) + std::string(payload);
    return payload.size() % 2 == 0 ? chunk : chunk + '\0';
}

std::string aviWithDate(std::string_view idit) {
    const std::string list = riffChunk("LIST", "hdrl" + riffChunk("avih", std::string(56, '\0')) +
                                                   riffChunk("IDIT", idit));
    const std::string body = "AVI " + list + riffChunk("LIST", "movi");
    return "RIFF" + littleEndian32(size32(body.size())) + body;
}

std::string aviNestedLists(int depth) {
    std::string inner = riffChunk("IDIT", "MON SEP 10 20:52:00 2012");
    for (int i = 0; i < depth; ++i) {
        inner = riffChunk("LIST", "hdrl" + inner);
    }
    return "RIFF" + littleEndian32(static_cast<std::uint32_t>(inner.size() + 4)) + "AVI " + inner;
}

std::string pngChunk(std::string_view type, std::string_view data) {
    return bigEndian32(size32(data.size())) + std::string(type) + std::string(data) +
           bigEndian32(0);
}

std::string pngWith(std::string_view chunks) {
    const std::string header = bigEndian32(1) + bigEndian32(1) + std::string("\x08\x02\0\0\0", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + std::string(chunks) +
           pngChunk("IDAT", std::string("\x78\x9c\x63\x60\x60\x60\0\0\0\x04\0\x01", 12)) +
           pngChunk("IEND", {});
}

std::string brokenXmp(std::string_view property, std::string_view date) {
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" " +
           std::string(property) + "=\"" + std::string(date) +
           "\"><broken></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

std::string jp2WithXml(std::string_view packet) {
    return std::string("\0\0\0\x0cjP  \r\n\x87\n", 12) +
           box("ftyp", "jp2 " + bigEndian32(0) + "jp2 ") +
           box("jp2h", box("ihdr", bigEndian32(1) + bigEndian32(1) +
                                       std::string("\0\x03\x07\x07\0\0", 6))) +
           box("xml ", packet) + box("jp2c", std::string("\xff\x4f\xff\x51", 4));
}

} // namespace brelk::testing::media
