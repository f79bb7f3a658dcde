// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brelk {

// A file's content as XXH3-128 (Debian's libxxhash): fast enough to take while a copy passes
// the bytes through memory. Not a proof of equality: two files of equal digests are compared
// byte by byte (same_bytes.h) before anything is decided on it.
struct ContentDigest {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    bool operator==(const ContentDigest&) const = default;
    // 32 lowercase hex digits, for logs and test messages.
    std::string hex() const;
};

// A digest taken piece by piece, in the order of the bytes.
class DigestStream {
public:
    DigestStream();
    ~DigestStream();
    DigestStream(const DigestStream&) = delete;
    DigestStream& operator=(const DigestStream&) = delete;

    void add(const void* bytes, std::size_t count);
    // `count` zero bytes: a hole of a sparse file that a copy skipped.
    void addZeros(std::uint64_t count);
    // The digest of everything added so far; more may be added after.
    ContentDigest digest() const;
    void restart();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest of the open file `fd` from its first byte to its end, read with pread (the
// descriptor's offset stays) through one bounded buffer. `keepGoing` is asked between blocks;
// false fails as Cancelled. A read error fails with its errno.
Result<ContentDigest> digestOfDescriptor(int fd, const std::function<bool()>& keepGoing = {});

} // namespace brelk
