// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/copy_file_data.h"

#include "platform/posix/content_digest.h"
#include "platform/transfer/transfer_observer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace brelk {

namespace {

// Big enough that syscalls don't dominate, small enough that cancel answers within a moment.
constexpr std::uint64_t kChunkBytes = 8u << 20;
constexpr std::uint64_t kBufferBytes = 1u << 20;
// A digest reads each block while it is still in the processor's cache (bench/run digest: a
// quarter of the buffer cut its cost on a large copy from about 25% to 6%).
constexpr std::uint64_t kDigestBufferBytes = 256u << 10;

// copy_file_range can't serve this pair of files; read/write can.
bool copyRangeUnsupported(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

// Copies bytes at the same offsets of both files, through the kernel where it can.
class RangeCopier {
public:
    // With a digest, every byte goes through the buffer, where the digest sees it.
    RangeCopier(int from, int to, DigestStream* digest)
        : from_(from), to_(to), useCopyRange_(digest == nullptr), digest_(digest) {}

    // Copies up to `want` bytes at `offset`; returns the bytes done, 0 at the source's end,
    // -1 with errno on an error.
    ssize_t copy(std::uint64_t offset, std::uint64_t want) {
        if (useCopyRange_) {
            auto in = static_cast<off_t>(offset);
            auto out = static_cast<off_t>(offset);
            const ssize_t n =
                ::copy_file_range(from_, &in, to_, &out, static_cast<std::size_t>(want), 0);
            if (n >= 0 || !copyRangeUnsupported(errno)) {
                return n;
            }
            useCopyRange_ = false;
        }
        return copyThroughBuffer(offset, want);
    }

private:
    ssize_t copyThroughBuffer(std::uint64_t offset, std::uint64_t want) {
        // No larger than the file needs: a small file's copy would otherwise spend more on
        // clearing the buffer than on its bytes.
        const auto needed = static_cast<std::size_t>(
            std::min(want, digest_ != nullptr ? kDigestBufferBytes : kBufferBytes));
        if (buffer_.size() < needed) {
            buffer_.resize(needed);
        }
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(want, buffer_.size()));
        const ssize_t got = ::pread(from_, buffer_.data(), wanted, static_cast<off_t>(offset));
        if (got <= 0) {
            return got;
        }
        if (digest_ != nullptr) {
            digest_->add(buffer_.data(), static_cast<std::size_t>(got));
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t n =
                ::pwrite(to_, buffer_.data() + written, static_cast<std::size_t>(got - written),
                         static_cast<off_t>(offset) + written);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return -1;
            }
            written += n;
        }
        return got;
    }

    int from_;
    int to_;
    bool useCopyRange_;
    DigestStream* digest_;
    std::vector<char> buffer_;
};

struct Extent {
    std::uint64_t begin;
    std::uint64_t end;
};

// The data of the source from `offset` on: the next extent, or none past the last one. Where
// the file system can't tell holes, everything is data.
Extent nextData(int from, std::uint64_t offset, std::uint64_t size) {
    const off_t data = ::lseek(from, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        return errno == ENXIO ? Extent{size, size} : Extent{offset, size};
    }
    const off_t hole = ::lseek(from, data, SEEK_HOLE);
    const auto end =
        hole < 0 ? size : std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), size);
    return {std::min<std::uint64_t>(static_cast<std::uint64_t>(data), size), end};
}

} // namespace

Status copyFileData(int from, int to, std::uint64_t size, TransferObserver* observer,
                    bool mayHaveHoles, DigestStream* digest) {
    // A file with holes gets its full length first, so that only its data need be written; one
    // without (the usual case) is written straight through, which a disk without holes (FAT)
    // would otherwise have to fill twice.
    const Extent first = mayHaveHoles ? nextData(from, 0, size) : Extent{0, size};
    const bool sparse = first.begin > 0 || first.end < size;
    const bool skipHoles = sparse && ::ftruncate(to, static_cast<off_t>(size)) == 0;
    RangeCopier copier(from, to, digest);
    std::uint64_t done = 0;
    while (done < size) {
        Extent extent = skipHoles ? nextData(from, done, size) : Extent{done, size};
        if (extent.begin >= size) {
            break;
        }
        if (digest != nullptr) {
            digest->addZeros(extent.begin - done);
        }
        done = extent.begin;
        const std::uint64_t want = std::min(extent.end - done, kChunkBytes);
        const ssize_t n = copier.copy(done, want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Status::failure(failureFromError(errno));
        }
        if (n == 0) {
            return Status::failure(failureOf(FailureKind::SourceChanged));
        }
        done += static_cast<std::uint64_t>(n);
        if (observer != nullptr && !observer->progress(done, size)) {
            return Status::failure(failureOf(FailureKind::Cancelled));
        }
    }
    if (digest != nullptr) {
        digest->addZeros(size - done); // a hole at the end
    }
    return succeeded();
}

} // namespace brelk
