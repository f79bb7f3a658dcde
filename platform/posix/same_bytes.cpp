// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/same_bytes.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace brelk {

namespace {

constexpr std::size_t kBlockBytes = 1u << 20;

// Reads up to `want` bytes at `offset`, fewer only at the end: -1 with errno on an error.
ssize_t readFull(int fd, char* into, std::size_t want, off_t offset) {
    std::size_t done = 0;
    while (done < want) {
        const ssize_t got =
            ::pread(fd, into + done, want - done, offset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

Result<bool> sameBytes(int one, int other) {
    // Kept from call to call, as a fresh pair of blocks per file cost more than reading them.
    thread_local const std::unique_ptr<char[]> a(new char[kBlockBytes]);
    thread_local const std::unique_ptr<char[]> b(new char[kBlockBytes]);
    for (off_t offset = 0;;) {
        const ssize_t gotA = readFull(one, a.get(), kBlockBytes, offset);
        const ssize_t gotB = gotA < 0 ? 0 : readFull(other, b.get(), kBlockBytes, offset);
        if (gotA < 0 || gotB < 0) {
            return Result<bool>::failure(failureFromError(errno));
        }
        if (gotA != gotB || std::memcmp(a.get(), b.get(), static_cast<std::size_t>(gotA)) != 0) {
            return Result<bool>::success(false);
        }
        if (gotA == 0) {
            return Result<bool>::success(true);
        }
        offset += gotA;
    }
}

} // namespace brelk
