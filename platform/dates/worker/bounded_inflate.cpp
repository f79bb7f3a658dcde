// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/worker/bounded_inflate.h"

#include <zlib.h>

#include <climits>

namespace brelk {

std::optional<std::string> inflateBounded(std::span<const std::uint8_t> stream,
                                          std::size_t maxBytes) {
    if (stream.size() > UINT_MAX || maxBytes >= UINT_MAX) {
        return std::nullopt;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return std::nullopt;
    }
    // One byte more than allowed: a stream that fills it is too long.
    std::string out(maxBytes + 1, '\0');
    z.next_in = const_cast<Bytef*>(stream.data()); // zlib's API; it only reads
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    const std::size_t produced = out.size() - z.avail_out;
    inflateEnd(&z);
    if (status != Z_STREAM_END || produced > maxBytes) {
        return std::nullopt;
    }
    out.resize(produced);
    return out;
}

} // namespace brelk
