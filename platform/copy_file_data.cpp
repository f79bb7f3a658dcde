#include "platform/copy_file_data.h"

#include "platform/file_transfer.h"
#include "platform/transfer_reason.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <vector>

namespace brelk {

namespace {

// Big enough that syscalls don't dominate, small enough that cancel answers within a moment.
constexpr std::uint64_t kChunkBytes = 8u << 20;
constexpr std::uint64_t kBufferBytes = 1u << 20;

// copy_file_range can't serve this pair of files; read/write can.
bool copyRangeUnsupported(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP;
}

// Moves up to `want` bytes through the buffer; returns bytes done, 0 at end of file, -1 on error.
ssize_t copyThroughBuffer(int from, int to, std::uint64_t want, std::vector<char>& buffer) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(want, buffer.size()));
    ssize_t got = 0;
    do {
        got = ::read(from, buffer.data(), wanted);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return got;
    }
    for (ssize_t written = 0; written < got;) {
        const ssize_t n =
            ::write(to, buffer.data() + written, static_cast<std::size_t>(got - written));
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

} // namespace

Status copyFileData(int from, int to, std::uint64_t size, TransferObserver* observer) {
    // copy_file_range lets the file system clone or copy in the kernel (reflinks on btrfs/XFS);
    // the plain loop serves the pairs it refuses.
    bool useCopyRange = true;
    std::vector<char> buffer;
    std::uint64_t done = 0;
    while (done < size) {
        const std::uint64_t want = std::min(size - done, kChunkBytes);
        ssize_t n = 0;
        if (useCopyRange) {
            n = ::copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(want), 0);
            if (n < 0 && copyRangeUnsupported(errno)) {
                useCopyRange = false;
                buffer.resize(static_cast<std::size_t>(std::min(size - done, kBufferBytes)));
                continue;
            }
        } else {
            n = copyThroughBuffer(from, to, want, buffer);
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Status::failure(reasonForError(errno));
        }
        if (n == 0) {
            return Status::failure(kReasonSourceChanged);
        }
        done += static_cast<std::uint64_t>(n);
        if (observer != nullptr && !observer->progress(done, size)) {
            return Status::failure(kReasonCancelled);
        }
    }
    return succeeded();
}

} // namespace brelk
