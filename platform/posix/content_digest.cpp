// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/content_digest.h"

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace brelk {

namespace {

// Large enough that the calls don't dominate, small enough that a cancel answers at once.
constexpr std::size_t kBlockBytes = 1u << 20;

} // namespace

// Defined here so that the header doesn't need xxhash; it ties the library's state to the life of
// the stream.
struct DigestStream::State {
    XXH3_state_t* xxh = XXH3_createState();
    ~State() { XXH3_freeState(xxh); }
};

std::string ContentDigest::hex() const {
    // Two halves of 16 digits and the terminator. The zero padding keeps the length fixed: a low
    // half of 255 ends in "00ff" after 12 more zeros.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(high),
                  static_cast<unsigned long long>(low));
    return text;
}

DigestStream::DigestStream() : state_(std::make_unique<State>()) {
    if (state_->xxh == nullptr) {
        throw std::bad_alloc();
    }
    // A newly created state isn't ready for use: it must be reset before the first bytes are
    // added.
    restart();
}

// Defaulted here, where State is complete, as unique_ptr needs to delete it.
DigestStream::~DigestStream() = default;

void DigestStream::restart() {
    XXH3_128bits_reset(state_->xxh);
}

void DigestStream::add(const void* bytes, std::size_t count) {
    XXH3_128bits_update(state_->xxh, bytes, count);
}

void DigestStream::addZeros(std::uint64_t count) {
    // One block shared by all streams and only read.
    static const std::vector<char> zeros(64u << 10, '\0');
    while (count > 0) {
        // The minimum is taken in 64 bits before narrowing. A count of 150,000 goes in as 65,536,
        // 65,536 and 18,928.
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, zeros.size()));
        add(zeros.data(), piece);
        count -= piece;
    }
}

ContentDigest DigestStream::digest() const {
    const XXH128_hash_t hash = XXH3_128bits_digest(state_->xxh);
    return ContentDigest{hash.high64, hash.low64};
}

Result<ContentDigest> digestOfDescriptor(int fd, const std::function<bool()>& keepGoing) {
    // Kept from call to call: a fresh block per file cost more than a small file's bytes.
    thread_local const std::unique_ptr<char[]> block(new char[kBlockBytes]);
    DigestStream stream;
    for (off_t offset = 0;;) {
        // Asked before the first read too, so even an empty file can end as Cancelled.
        if (keepGoing && !keepGoing()) {
            return Result<ContentDigest>::failure(failureOf(FailureKind::Cancelled));
        }
        const ssize_t got = ::pread(fd, block.get(), kBlockBytes, offset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Result<ContentDigest>::failure(failureFromError(errno));
        }
        // The end of the file; an empty one gives the digest of no bytes.
        if (got == 0) {
            return Result<ContentDigest>::success(stream.digest());
        }
        stream.add(block.get(), static_cast<std::size_t>(got));
        // Moves on by what was read, so a short read leaves no gap.
        offset += got;
    }
}

} // namespace brelk
