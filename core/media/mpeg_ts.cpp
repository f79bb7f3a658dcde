// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media/mpeg_ts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace brelk {

namespace {

// Finds the recording date in a transport stream by rebuilding its streams first. mpegTsDate reads
// the start of the file in one piece, lets packetLayout tell the packet spacing, and joins the
// payloads of each PID, so that a message split over several packets can be found whole. Only then
// does dateIn search each stream for the signature and mdpmDate decode what follows it. Streams
// are searched in the order their PIDs first appeared, and the first valid date wins.
constexpr std::size_t kPacket = 188;
constexpr std::size_t kScanBytes = 2 << 20; // the first frames carry the SEI
constexpr std::size_t kMaxStreams = 16;     // PIDs followed at once
constexpr std::size_t kMaxStreamBytes = 256 << 10;
constexpr std::size_t kMaxEntries = 255;

// The SEI's unregistered user data: its UUID, then "MDPM".
constexpr std::array<std::uint8_t, 20> kSignature = {0x17, 0xee, 0x8c, 0x60, 0xf8, 0x4d, 0x11,
                                                     0xd9, 0x8c, 0xd6, 0x08, 0x00, 0x20, 0x0c,
                                                     0x9a, 0x66, 'M',  'D',  'P',  'M'};

struct Stream {
    unsigned pid = 0;
    std::vector<std::uint8_t> payload;
};

// 188 or 192 bytes a packet when the sync byte repeats where it would, three times.
std::optional<std::size_t> packetLayout(const std::vector<std::uint8_t>& bytes,
                                        std::size_t& firstSync) {
    for (const std::size_t stride : {kPacket, kPacket + 4}) {
        // Packets of 192 bytes have four bytes before the sync byte, so it is expected at 4, 196
        // and 388; in the plain layout at 0, 188 and 376. One match alone could be chance, as 0x47
        // is also an ordinary data byte.
        const std::size_t sync = stride - kPacket;
        if (bytes.size() >= sync + 2 * stride + 1 && bytes[sync] == 0x47 &&
            bytes[sync + stride] == 0x47 && bytes[sync + 2 * stride] == 0x47) {
            firstSync = sync;
            return stride;
        }
    }
    return std::nullopt;
}

int bcd(std::uint8_t byte) {
    const int high = byte >> 4;
    const int low = byte & 15;
    // 0x12 gives 12; 0x1a has a digit above 9 and gives -1.
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// The entries after the signature, their emulation prevention bytes (00 00 03) taken out.
std::optional<CivilDate> mdpmDate(std::span<const std::uint8_t> raw) {
    std::vector<std::uint8_t> data;
    data.reserve(std::min(raw.size(), 1 + kMaxEntries * 5));
    int zeros = 0;
    // The input runs to the end of the stream, so the copy stops at the most a message can use: a
    // count byte and 255 entries of 5 bytes, 1276 in all.
    for (std::size_t i = 0; i < raw.size() && data.size() < 1 + kMaxEntries * 5; ++i) {
        if (zeros >= 2 && raw[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = raw[i] == 0 ? zeros + 1 : 0;
        data.push_back(raw[i]);
    }
    if (data.empty()) {
        return std::nullopt;
    }
    // The count byte is held to the whole entries present: a count of 10 with 22 bytes after it
    // gives 4.
    const std::size_t entries = std::min<std::size_t>(data[0], (data.size() - 1) / 5);
    const std::uint8_t* first = nullptr;  // 0x18: zone, year (two BCD bytes), month
    const std::uint8_t* second = nullptr; // 0x19: day, hour, minute, second
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint8_t* entry = data.data() + 1 + i * 5;
        if (entry[0] == 0x18 && first == nullptr) {
            first = entry + 1;
        } else if (entry[0] == 0x19 && second == nullptr) {
            second = entry + 1;
        }
    }
    if (first == nullptr || second == nullptr) {
        return std::nullopt;
    }
    const int century = bcd(first[1]);
    const int year = bcd(first[2]);
    const CivilDate date{century * 100 + year, bcd(first[3]), bcd(second[0])};
    // Century and year are tested apart because a -1 can hide in their sum: century 20 with a bad
    // year gives 1999. A bad month or day is left to isValidDate.
    if (century < 0 || year < 0 || !isValidDate(date)) {
        return std::nullopt;
    }
    return date;
}

std::optional<CivilDate> dateIn(const std::vector<std::uint8_t>& payload) {
    auto at = payload.begin();
    while ((at = std::search(at, payload.end(), kSignature.begin(), kSignature.end())) !=
           payload.end()) {
        at += kSignature.size();
        const auto offset = static_cast<std::size_t>(at - payload.begin());
        if (std::optional<CivilDate> date = mdpmDate(std::span(payload).subspan(offset))) {
            return date;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<CivilDate> mpegTsDate(ByteSource& source) {
    const std::vector<std::uint8_t> bytes = readUpTo(source, 0, kScanBytes);
    std::size_t sync = 0;
    const std::optional<std::size_t> stride = packetLayout(bytes, sync);
    if (!stride) {
        return std::nullopt;
    }
    std::vector<Stream> streams;
    // With a stride of 192 the last step can land past the end, so `at` is compared first;
    // otherwise the subtraction would wrap and the loop would read outside the buffer.
    for (std::size_t at = sync; at <= bytes.size() && bytes.size() - at >= kPacket; at += *stride) {
        const std::uint8_t* packet = bytes.data() + at;
        if (packet[0] != 0x47) {
            break; // lost sync: what follows is no stream
        }
        const unsigned pid = (packet[1] & 0x1fu) << 8 | packet[2];
        const unsigned control = packet[3] >> 4 & 3;
        std::size_t payload = 4;
        // Bit 2 announces an adaptation field, whose first byte is the length of its rest: a 7
        // there moves the payload to offset 12, and 183 or more leaves none.
        if ((control & 2) != 0) {
            payload += 1 + std::size_t{packet[4]};
        }
        if ((control & 1) == 0 || payload >= kPacket || pid == 0x1fff) {
            continue; // no payload, or padding
        }
        auto stream = std::find_if(streams.begin(), streams.end(),
                                   [&](const Stream& s) { return s.pid == pid; });
        if (stream == streams.end()) {
            // Once 16 PIDs are known, new ones are passed over while the known ones go on
            // collecting.
            if (streams.size() == kMaxStreams) {
                continue;
            }
            streams.push_back({pid, {}});
            stream = streams.end() - 1;
        }
        if (stream->payload.size() + (kPacket - payload) <= kMaxStreamBytes) {
            stream->payload.insert(stream->payload.end(), packet + payload, packet + kPacket);
        }
    }
    for (const Stream& stream : streams) {
        if (std::optional<CivilDate> date = dateIn(stream.payload)) {
            return date;
        }
    }
    return std::nullopt;
}

} // namespace brelk
