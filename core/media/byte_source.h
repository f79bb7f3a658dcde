// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brelk {

// The bytes of a file as the media parsers see them: read at an offset, exactly or not at all.
// The parsers trust nothing they read; every length they act on is checked against size().
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `into` from `offset`; false when the file holds fewer bytes there or reading failed.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// Bytes already in memory: an Exif blob found inside a container, a test's fixture.
class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> into) override;

private:
    std::span<const std::uint8_t> bytes_;
};

inline std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

inline std::uint32_t littleEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 |
           std::uint32_t{p[0]};
}

inline std::uint64_t bigEndian(const std::uint8_t* p, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        value = value << 8 | p[i];
    }
    return value;
}

// At most `cap` bytes from `offset`, fewer at the end of the file; empty when none can be read.
std::vector<std::uint8_t> readUpTo(ByteSource& source, std::uint64_t offset, std::size_t cap);

} // namespace brelk
