// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/media_fixtures.h"

#include <algorithm>
#include <utility>

namespace brelk::testing::media {

namespace {

// Builds small media files in memory as byte strings, from the inside out: number writers feed the
// chunk and box wrappers, and each wrapper measures its finished payload to write the size before
// it. The file builders then join such pieces, so a change deep inside corrects the sizes around
// it, while offsets and lengths written as literals have to be kept in step by hand. Nothing is
// shared between calls and nothing is checked. Literals that contain zero bytes are given an
// explicit length, since without it the string would end at the first zero.
std::string bytesOf(std::uint64_t value, int count, bool big) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (big ? count - 1 - i : i);
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> shift) & 0xff);
    }
    return bytes;
}

// Narrows a length to the 32-bit size fields of these formats; a length of 4 GiB or more would
// wrap.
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

// The size counts its own 8-byte header: an empty payload gives 8, one of 100 bytes gives 108.
std::string box(std::string_view type, std::string_view payload) {
    return bigEndian32(size32(8 + payload.size())) + std::string(type) + std::string(payload);
}

// The version byte and three zero flag bytes belong to the payload, so the box is 12 bytes longer
// than `payload`.
std::string fullBox(std::string_view type, int version, std::string_view payload) {
    return box(type, std::string(1, static_cast<char>(version)) + std::string(3, '\0') +
                         std::string(payload));
}

// The constant is the seconds from 1904 to 1970, so 0 gives 2082844800. A time before 1904 would
// wrap to a huge unsigned value.
std::uint64_t quickTimeSeconds(std::int64_t unixSeconds) {
    return static_cast<std::uint64_t>(unixSeconds + 2'082'844'800);
}

// The `brand` has to be four characters: ftyp is then 8 + 4 + 4 + 4 = 20 bytes, a length that
// movieAfterWideMediaData() and taggedMovie() cut at.
std::string movie(std::string_view brand, std::uint64_t created, int version, int mediaBytes) {
    std::string header = std::string(1, static_cast<char>(version)) + std::string(3, '\0');
    // An hour apart from the creation time, so a reader that takes the wrong field gives a visibly
    // different date.
    const std::uint64_t modified = created + 3600;
    // Version 1 widens the two times and the duration but not the time scale between them. Both
    // versions give 6000 units at 600 a second, 10 seconds. In version 0 a `created` above 32 bits
    // loses its upper part.
    if (version == 1) {
        header +=
            bigEndian64(created) + bigEndian64(modified) + bigEndian32(600) + bigEndian64(6000);
    } else {
        header += bigEndian32(static_cast<std::uint32_t>(created)) +
                  bigEndian32(static_cast<std::uint32_t>(modified)) + bigEndian32(600) +
                  bigEndian32(6000);
    }
    // Rate 1.0 as 16.16 fixed point, volume 1.0 as 8.8, then ten reserved bytes.
    header += bigEndian32(0x00010000) + std::string("\x01\x00", 2) + std::string(10, '\0');
    // The identity matrix, row by row. Its last column is 2.30 fixed point, so 1 is 0x40000000
    // there and 0x10000 elsewhere.
    for (std::uint32_t cell : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) {
        header += bigEndian32(cell);
    }
    // Ends the header with 24 predefined bytes and the next track number. A version 0 header thus
    // comes to 100 bytes, 108 with its box header.
    header += std::string(24, '\0') + bigEndian32(2);
    std::string bytes = box("ftyp", std::string(brand) + bigEndian32(0x200) + std::string(brand));
    if (mediaBytes > 0) {
        bytes += box("mdat", std::string(static_cast<std::size_t>(mediaBytes), '\x5a'));
    }
    return bytes + box("moov", box("mvhd", header));
}

// Cuts a plain movie after its 20-byte ftyp and puts the media data in between. A 32-bit size of 1
// says that the real size follows the type as 64 bits; it counts the whole 16-byte header, so 3000
// bytes of media give 3016. A reader has to skip by that size to reach moov.
std::string movieAfterWideMediaData(std::uint64_t created) {
    const std::string whole = movie("isom", created);
    const std::string media(3000, '\x5a');
    return whole.substr(0, 20) + bigEndian32(1) + "mdat" + bigEndian64(16 + media.size()) + media +
           whole.substr(20);
}

// Offsets count from the start of the TIFF header, and an IFD of one entry takes 2 + 12 + 4 = 18
// bytes, which gives 8, 26 and 44. The date needs at least four characters: with its final zero it
// then exceeds the four bytes of an entry's value field, which can therefore hold an offset.
std::string tiffWithDate(std::string_view date, bool inIfd0) {
    const auto entry = [](std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                          std::uint32_t value) {
        return littleEndian16(tag) + littleEndian16(type) + littleEndian32(count) +
               littleEndian32(value);
    };
    // The terminating zero is part of an ASCII value's count: a date of 19 characters has the
    // count 20.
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

// The item locations hold offsets from the start of the file, yet they lie in the meta box ahead
// of the data, so that box is built twice: once to measure it, once with the true offset.
std::string heicWithExif(std::string_view tiff) {
    // The leading 6 is the distance from the end of that field to the TIFF header, past "Exif" and
    // two zeros.
    const std::string item = bigEndian32(6) + std::string("Exif\0\0", 6) + std::string(tiff);
    const std::string ftyp = box("ftyp", "heic" + bigEndian32(0) + "mif1heic");
    const std::string hdlr = fullBox("hdlr", 0, bigEndian32(0) + "pict" + std::string(13, '\0'));
    // Item 1 is the image and item 2 the Exif, each with an empty name. The iloc entries below
    // refer to them by these numbers.
    const std::string iinf = fullBox(
        "iinf", 0,
        bigEndian16(2) +
            fullBox("infe", 2, bigEndian16(1) + bigEndian16(0) + "hvc1" + std::string(1, '\0')) +
            fullBox("infe", 2, bigEndian16(2) + bigEndian16(0) + "Exif" + std::string(1, '\0')));
    // The image's two extents are one byte each, at `offset` and the byte after it, within the
    // Exif item's own data: they exercise the parsing of extents and hold no picture. A reader
    // must step over both to reach the entry of item 2.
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
    // Offsets are always four bytes wide, so meta(0) is as long as the final box. The 8 added is
    // the header of mdat, since the offset points at its payload.
    const std::uint32_t dataAt = size32(ftyp.size() + meta(0).size() + 8);
    return ftyp + meta(dataAt) + box("mdat", item);
}

// The 16-bit length counts the text alone, without itself or the language code; text over 65535
// bytes would wrap it.
std::string userText(std::string_view type, std::string_view text) {
    return box(type, bigEndian16(static_cast<std::uint16_t>(text.size())) + bigEndian16(0x15c7) +
                         std::string(text));
}

// Takes the movie header out of a plain movie and wraps it in a new moov together with the
// metadata, since a box's size has to cover everything added to it.
std::string taggedMovie(std::uint64_t created, std::string_view creationDate, std::string_view make,
                        std::string_view userData) {
    const std::string plain = movie("qt  ", created);
    const std::string mvhd = plain.substr(28); // past ftyp (20) and moov's header (8)
    std::string keys;
    std::string items;
    std::uint32_t index = 0;
    for (const auto& [name, value] :
         {std::pair<std::string_view, std::string_view>{"com.apple.quicktime.make", make},
          {"com.apple.quicktime.creationdate", creationDate}}) {
        // An empty value gets neither key nor item. The index rises only for values kept, so with
        // no make the creation date is key 1 and its item says 1 too.
        if (value.empty()) {
            continue;
        }
        keys += bigEndian32(size32(8 + name.size())) + "mdta" + std::string(name);
        // Type 1 marks the value as UTF-8 text; the zero after it is the locale.
        const std::string data = box("data", bigEndian32(1) + bigEndian32(0) + std::string(value));
        items += bigEndian32(size32(8 + data.size())) + bigEndian32(++index) + data;
    }
    std::string moov = mvhd;
    if (index > 0) {
        // QuickTime's meta box is no full box: its handler comes right after its header.
        moov += box("meta", fullBox("hdlr", 0, bigEndian32(0) + "mdta" + std::string(13, '\0')) +
                                fullBox("keys", 0, bigEndian32(index) + keys) + box("ilst", items));
    }
    if (!userData.empty()) {
        moov += box("udta", userData);
    }
    return plain.substr(0, 20) + box("moov", moov);
}

// The date is a signed 64-bit number; the cast keeps its bits, so times before 2001 come out as
// two's complement. The seek head with its filler comes before the info, so a reader has to skip
// an element to find the date.
std::string matroskaWithDate(std::int64_t nanosecondsSince2001, bool unknownSize) {
    // Every body here is shorter than 127 bytes: its size fits one byte (0x80 | size).
    const auto element = [](std::string_view id, std::string_view body) {
        // A body of 127 bytes would give 0xff, which means an unknown size. The known-size segment
        // is the longest body here: 25 + 37 + 45 = 107 bytes, written as 0xeb, which leaves room
        // for 19 more.
        return std::string(id) + static_cast<char>(0x80 | body.size()) + std::string(body);
    };
    const std::string header =
        element("\x1a\x45\xdf\xa3", element("\x42\x82", "matroska") + element("\x42\x87", "\x04"));
    const std::string info = element(
        "\x15\x49\xa9\x66",
        element("\x2a\xd7\xb1", "\x0f\x42\x40") +
            element("\x44\x61", bigEndian64(static_cast<std::uint64_t>(nanosecondsSince2001))) +
            element("\x4d\x80", "brelk tests"));
    const std::string seekHead =
        element("\x11\x4d\x9b\x74", element("\xec", std::string(18, '\0'))); // a Void in it
    const std::string cluster = element("\x1f\x43\xb6\x75", std::string(40, '\x5a'));
    const std::string body = seekHead + info + cluster;
    if (unknownSize) {
        // An 8-byte size with its value bits all set means unknown: the segment then runs on to
        // the end of the file.
        return header + "\x18\x53\x80\x67" + std::string("\x01\xff\xff\xff\xff\xff\xff\xff", 8) +
               body;
    }
    return header + element("\x18\x53\x80\x67", body);
}

namespace {

// H.264's emulation prevention: a 3 after every two zeros that a byte of 3 or less follows.
std::string emulationPrevented(std::string_view raw) {
    std::string out;
    int zeros = 0;
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (zeros >= 2 && byte <= 3) {
            out += '\x03';
            // The inserted 3 breaks the run, so counting restarts with the byte that follows: 00
            // 00 00 01 becomes 00 00 03 00 01.
            zeros = 0;
        }
        out += c;
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

// Two decimal digits in one byte, 52 as 0x52; `value` has to be from 0 to 99, which is why a year
// is passed in two halves.
char bcd(int value) {
    return static_cast<char>((value / 10) << 4 | (value % 10));
}

// Transport packets of `payload` on `pid`, 184 bytes of it each, the last padded by an
// adaptation field; each with its 4-byte time stamp first.
std::string transportPackets(unsigned pid, std::string_view payload) {
    std::string out;
    bool first = true;
    while (!payload.empty()) {
        const std::size_t take = std::min<std::size_t>(payload.size(), 184);
        // The 0x40 bit marks the packet in which a table or PES packet starts. The 13-bit PID is
        // split into its upper five bits and its lower eight: 0x1011 gives 0x10 and 0x11.
        std::string packet = littleEndian32(0) + '\x47' +
                             static_cast<char>((first ? 0x40 : 0) | (pid >> 8 & 0x1f)) +
                             static_cast<char>(pid & 0xff);
        if (take < 184) {
            // The length byte does not count itself. The 17-byte program table gives 184 - 17 - 1
            // = 166: one flags byte and 165 of stuffing, for a packet of 4 + 4 + 1 + 166 + 17 =
            // 192 bytes. With 183 bytes of payload the length is 0 and stands alone.
            const std::size_t fill = 184 - take - 1; // the adaptation field's length
            packet += '\x30';
            packet += static_cast<char>(fill);
            if (fill > 0) {
                packet += std::string(1, '\0') + std::string(fill - 1, '\xff');
            }
        } else {
            packet += '\x10';
        }
        packet += std::string(payload.substr(0, take));
        payload.remove_prefix(take);
        out += packet;
        first = false;
    }
    return out;
}

} // namespace

// Nests from the inside out: date entries, user data, SEI, access unit, PES packet, transport
// packets. Each date argument must fit BCD; the seconds are fixed at 0.
std::string mtsWithDate(int year, int month, int day, int hour, int minute) {
    // Three entries: a time code whose bytes need emulation prevention, then the date: zone
    // +09:00 (bit 5 the sign, bits 1-4 the hours), year, month; day, hour, minute, second.
    const std::string mdpm = std::string("\x03\x13\x00\x00\x01\x00", 6) + '\x18' + '\x12' +
                             bcd(year / 100) + bcd(year % 100) + bcd(month) + '\x19' + bcd(day) +
                             bcd(hour) + bcd(minute) + bcd(0);
    const std::string uuid("\x17\xee\x8c\x60\xf8\x4d\x11\xd9\x8c\xd6\x08\x00\x20\x0c\x9a\x66", 16);
    const std::string userData = uuid + "MDPM" + mdpm;
    // A NAL of type 6 (SEI): payload type 5 (unregistered user data), its size, the data.
    const std::string sei = std::string("\x00\x00\x00\x01\x06\x05", 6) +
                            static_cast<char>(userData.size()) + emulationPrevented(userData) +
                            '\x80';
    // The filler of 150 bytes moves the SEI to byte 9 + 6 + 150 = 165 of the PES packet. The first
    // transport packet ends at 184, so 12 bytes of the identifier lie in it and the other 4 in the
    // next: a reader has to join payloads to match it.
    const std::string accessUnit =
        std::string("\x00\x00\x00\x01\x09\xf0", 6) + std::string(150, '\x11') + sei +
        std::string("\x00\x00\x00\x01\x65", 5) + std::string(400, '\x22');
    const std::string pes = std::string("\x00\x00\x01\xe0\x00\x00\x80\x00\x00", 9) + accessUnit;
    const std::string pat =
        std::string("\x00\x00\xb0\x0d\x00\x01\xc1\x00\x00\x00\x01\xf0\x00", 13) +
        std::string(4, '\0');
    // Program 1's map on PID 0x1000: one H.264 stream (type 0x1b) on PID 0x1011.
    const std::string pmt =
        std::string("\x00\x02\xb0\x12\x00\x01\xc1\x00\x00\xf0\x11\xf0\x00\x1b\xf0\x11\xf0\x00",
                    18) +
        std::string(4, '\0');
    // The PIDs have to match the tables: the first names 0x1000 for the map, and the map names
    // 0x1011 for the video.
    return transportPackets(0, pat) + transportPackets(0x1000, pmt) + transportPackets(0x1011, pes);
}

// Writes one final stored block, so `text` may be at most 65535 bytes. The block's length is
// followed by its complement, and the stream ends with the Adler-32 of the text: "a" gives 98 in
// both halves, 0x00620062, and empty text gives 1.
std::string storedZlib(std::string_view text) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : text) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    const auto length = static_cast<std::uint16_t>(text.size());
    return std::string("\x78\x01\x01", 3) + littleEndian16(length) +
           littleEndian16(static_cast<std::uint16_t>(~length)) + std::string(text) +
           bigEndian32(b << 16 | a);
}

std::string riffChunk(std::string_view type, std::string_view payload) {
    std::string chunk =
        std::string(type) + littleEndian32(size32(payload.size())) + std::string(payload);
    // Chunks start at even offsets, but the padding byte is not counted in the size: 5 bytes of
    // payload give size 5 and a chunk of 14 bytes.
    return payload.size() % 2 == 0 ? chunk : chunk + '\0';
}

std::string aviWithDate(std::string_view idit) {
    const std::string list = riffChunk("LIST", "hdrl" + riffChunk("avih", std::string(56, '\0')) +
                                                   riffChunk("IDIT", idit));
    // The RIFF size starts counting at "AVI ", leaving out the 8 bytes before it.
    const std::string body = "AVI " + list + riffChunk("LIST", "movi");
    return "RIFF" + littleEndian32(size32(body.size())) + body;
}

// The software text before the date is 13 bytes long, so its chunk is padded; a reader that
// forgets the padding byte misses the ICRD chunk after it.
std::string aviWithCreationDate(std::string_view icrd) {
    const std::string body =
        "AVI " + riffChunk("LIST", "hdrl" + riffChunk("avih", std::string(56, '\0'))) +
        riffChunk("LIST", "INFO" + riffChunk("ISFT", "Lavf58.76.100") + riffChunk("ICRD", icrd)) +
        riffChunk("LIST", "movi");
    return "RIFF" + littleEndian32(size32(body.size())) + body;
}

// The canvas is stored as width and height less one, so its zeros mean one pixel each way.
std::string webpWithExif(std::string_view tiff) {
    // VP8X with its Exif flag (bit 3) and a canvas of one pixel; a lossless image of one pixel.
    const std::string body =
        "WEBP" + riffChunk("VP8X", std::string("\x08\0\0\0\0\0\0\0\0\0", 10)) +
        riffChunk("VP8L", std::string("\x2f\0\0\0\x10\x07\x10\x11\x11\x88\x88\xfe\x07\0", 14)) +
        riffChunk("EXIF", tiff);
    return "RIFF" + littleEndian32(size32(body.size())) + body;
}

// Wraps the date chunk from the inside out, 12 bytes a level: the 32-byte chunk at depth 2 becomes
// 56, and the RIFF size is 60 with "AVI ". At depth 0 the date lies directly in the RIFF body.
std::string aviNestedLists(int depth) {
    std::string inner = riffChunk("IDIT", "MON SEP 10 20:52:00 2012");
    for (int i = 0; i < depth; ++i) {
        inner = riffChunk("LIST", "hdrl" + inner);
    }
    return "RIFF" + littleEndian32(static_cast<std::uint32_t>(inner.size() + 4)) + "AVI " + inner;
}

// The length counts only the data, not the type or the closing CRC field, which is written as 0.
std::string pngChunk(std::string_view type, std::string_view data) {
    return bigEndian32(size32(data.size())) + std::string(type) + std::string(data) +
           bigEndian32(0);
}

// The `chunks` go in as they are, so each must already be framed by pngChunk(). The header gives
// one pixel by one, 8 bits a channel, in RGB.
std::string pngWith(std::string_view chunks) {
    const std::string header = bigEndian32(1) + bigEndian32(1) + std::string("\x08\x02\0\0\0", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + std::string(chunks) +
           pngChunk("IDAT", std::string("\x78\x9c\x63\x60\x60\x60\0\0\0\x04\0\x01", 12)) +
           pngChunk("IEND", {});
}

// The element "broken" is what spoils the XML. `property` needs its prefix, xmp or exif, the ones
// declared here for it, and neither argument is escaped, so a quote in the date would end the
// attribute early.
std::string brokenXmp(std::string_view property, std::string_view date) {
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" " +
           std::string(property) + "=\"" + std::string(date) +
           "\"><broken></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// The XML box stands between the header and the codestream, which consists of its first two
// markers alone: enough to walk the boxes, not to decode an image.
std::string jp2WithXml(std::string_view packet) {
    return std::string("\0\0\0\x0cjP  \r\n\x87\n", 12) +
           box("ftyp", "jp2 " + bigEndian32(0) + "jp2 ") +
           box("jp2h", box("ihdr", bigEndian32(1) + bigEndian32(1) +
                                       std::string("\0\x03\x07\x07\0\0", 6))) +
           box("xml ", packet) + box("jp2c", std::string("\xff\x4f\xff\x51", 4));
}

} // namespace brelk::testing::media
