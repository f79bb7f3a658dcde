// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media/xmp_packet.h"

#include "core/metadata_date.h"

#include <algorithm>
#include <array>

namespace brelk {

namespace {

// Finds an XMP packet in a file by plain text search and takes a date from it without parsing the
// XML. findXmpPacket returns the packet's text, which xmpPacketDate can then search: propertyDate
// tries each place where a property's name stands, and valueAt reads the value there. Names are
// tried in the order of kNames, so an earlier name wins wherever it stands in the packet.
constexpr std::size_t kHeadBytes = 8 << 20;
constexpr std::size_t kTailBytes = 1 << 20;
constexpr std::size_t kMaxValue = 64;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The value of one property at `at` (just past its name), or nothing.
std::optional<std::string_view> valueAt(std::string_view packet, std::size_t at) {
    while (at < packet.size() && isSpace(packet[at])) {
        ++at;
    }
    if (at >= packet.size()) {
        return std::nullopt;
    }
    // A value is either a quoted attribute (name="2012-09-10") or element text (name>2012-09-10<).
    // After any other character, as when the name is only the start of a longer one, `end` stays
    // npos and is refused below together with an unclosed value.
    std::size_t end = std::string_view::npos;
    if (packet[at] == '=') {
        ++at;
        while (at < packet.size() && isSpace(packet[at])) {
            ++at;
        }
        if (at >= packet.size() || (packet[at] != '"' && packet[at] != '\'')) {
            return std::nullopt;
        }
        const char quote = packet[at++];
        end = packet.find(quote, at);
    } else if (packet[at] == '>') {
        end = packet.find('<', ++at);
    }
    if (end == std::string_view::npos || end - at > kMaxValue) {
        return std::nullopt;
    }
    return packet.substr(at, end - at);
}

std::optional<CivilDate> propertyDate(std::string_view packet, std::string_view name) {
    for (std::size_t at = packet.find(name); at != std::string_view::npos;
         at = packet.find(name, at + 1)) {
        const bool startsName = at == 0 || isSpace(packet[at - 1]) || packet[at - 1] == '<';
        if (!startsName) {
            continue; // "</xmp:CreateDate>", or part of a longer name
        }
        if (const std::optional<std::string_view> value = valueAt(packet, at + name.size())) {
            if (std::optional<CivilDate> date = parseMetadataDate(*value)) {
                return date;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> packetIn(std::string_view bytes) {
    // The start tag is matched without its ">", since attributes may follow the name.
    constexpr std::string_view kStart = "<x:xmpmeta";
    constexpr std::string_view kEnd = "</x:xmpmeta>";
    const std::size_t start = bytes.find(kStart);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t end = bytes.find(kEnd, start);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    // The result is a copy because `bytes` views a buffer of findXmpPacket's that doesn't outlive
    // that call.
    return std::string(bytes.substr(start, end + kEnd.size() - start));
}

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

std::optional<CivilDate> xmpPacketDate(std::string_view packet) {
    // "xap:" is the prefix the XMP basic schema had before "xmp:" (its namespace still says
    // "xap"); older Adobe writers use it.
    static constexpr std::array<std::string_view, 4> kNames = {
        "exif:DateTimeOriginal", "photoshop:DateCreated", "xmp:CreateDate", "xap:CreateDate"};
    for (std::string_view name : kNames) {
        if (std::optional<CivilDate> date = propertyDate(packet, name)) {
            return date;
        }
    }
    return std::nullopt;
}

std::optional<std::string> findXmpPacket(ByteSource& source) {
    const std::vector<std::uint8_t> head = readUpTo(source, 0, kHeadBytes);
    if (std::optional<std::string> packet = packetIn(asText(head))) {
        return packet;
    }
    if (source.size() <= kHeadBytes) {
        return std::nullopt;
    }
    // The tail never reaches back into the head already searched: a file of 20 MiB is read from 19
    // MiB on, one of 8.5 MiB from 8 MiB. The subtraction can't wrap, as the size is above
    // kHeadBytes here.
    const std::uint64_t tailStart = std::max<std::uint64_t>(kHeadBytes, source.size() - kTailBytes);
    return packetIn(asText(readUpTo(source, tailStart, kTailBytes)));
}

} // namespace brelk
