// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/identical_twin.h"

#include "core/collision_name.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_identity.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <unistd.h>

namespace brelk {

namespace {

// Whether two open files of `size` bytes hold the same bytes: a small first block (most files
// that differ differ there: another photo's header), then blocks that the two buffers hold
// in the processor's cache while they are compared, stopping at the first difference.
bool sameContent(int one, int other, off_t size) {
    constexpr std::size_t kFirstBlock = 16u << 10;
    constexpr std::size_t kBlock = 128u << 10;
    // Kept from file to file: a fresh pair of blocks per file cost more than reading them.
    thread_local const std::unique_ptr<char[]> a(new char[kBlock]);
    thread_local const std::unique_ptr<char[]> b(new char[kBlock]);
    for (off_t offset = 0; offset < size;) {
        const std::size_t block = offset == 0 ? kFirstBlock : kBlock;
        const auto want = static_cast<std::size_t>(std::min<off_t>(size - offset, block));
        const ssize_t gotA = ::pread(one, a.get(), want, offset);
        const ssize_t gotB = ::pread(other, b.get(), want, offset);
        if (gotA <= 0 || gotA != gotB ||
            std::memcmp(a.get(), b.get(), static_cast<std::size_t>(gotA)) != 0) {
            return false;
        }
        offset += gotA;
    }
    return true;
}

} // namespace

std::optional<Twin> findIdenticalTwin(int folderFd, const std::string& name, int source,
                                      off_t size) {
    const long limit = ::fpathconf(folderFd, _PC_NAME_MAX);
    const std::size_t maxBytes =
        limit > 0 ? static_cast<std::size_t>(limit) : std::numeric_limits<std::size_t>::max();
    for (unsigned number = 1;; ++number) {
        const std::optional<std::string> candidate = collisionName(name, number, maxBytes);
        struct stat info {};
        if (!candidate ||
            ::fstatat(folderFd, candidate->c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return std::nullopt;
        }
        if (!S_ISREG(info.st_mode) || info.st_size != size) {
            continue;
        }
        // The name may lead elsewhere since the look-up: O_NONBLOCK keeps a FIFO from stalling the
        // open, and sameFile rejects a replaced file.
        const FileDescriptor twin(
            ::openat(folderFd, candidate->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (twin.valid() && ::fstat(twin.get(), &opened) == 0 && sameFile(opened, info) &&
            sameContent(source, twin.get(), size)) {
            return Twin{*candidate, opened};
        }
    }
}

} // namespace brelk
