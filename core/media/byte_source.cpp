// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media/byte_source.h"

#include <algorithm>
#include <cstring>

namespace brelk {

// Copies byte ranges out of memory exactly or not at all, and builds on such exact reads to fetch
// a capped block from whichever source is given.
bool MemoryBytes::read(std::uint64_t offset, std::span<std::uint8_t> into) {
    // Subtracting after the offset check keeps a huge offset from wrapping, as offset + size
    // could.
    if (offset > bytes_.size() || into.size() > bytes_.size() - offset) {
        return false;
    }
    if (!into.empty()) {
        std::memcpy(into.data(), bytes_.data() + offset, into.size());
    }
    return true;
}

std::vector<std::uint8_t> readUpTo(ByteSource& source, std::uint64_t offset, std::size_t cap) {
    const std::uint64_t size = source.size();
    if (offset >= size) {
        return {};
    }
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min<std::uint64_t>(cap, size - offset)));
    // The length was clamped first: size 10, offset 8, cap 16 asks for 2 bytes.
    if (!source.read(offset, bytes)) {
        return {};
    }
    return bytes;
}

} // namespace brelk
