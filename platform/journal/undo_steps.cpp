// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal/undo_steps.h"

#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_identity.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <vector>

namespace brelk {

namespace {

// Reads up to `size` bytes, as many as there are.
ssize_t readFully(int fd, char* data, std::size_t size) {
    // Counts what has arrived so far, since one read may return less than asked before the end of
    // a file. A result below `size` therefore means the end was reached, which sameBytes relies
    // on.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size - done);
        // Interrupted by a signal before any byte came: `done` is unchanged, so the same range is
        // asked for again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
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

std::optional<struct stat> lookUp(int folderFd, const std::string& name) {
    struct stat info {};
    // Any error gives no result, not just a missing name, so callers treat a file they can't look
    // at as not the one they expect.
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return info;
}

bool sameFileAndData(const struct stat& now, const FileStamp& then) {
    // The stamp holds its time as one count of nanoseconds: 5 s and 20 ns become 5,000,000,020.
    // This must stay the same sum as in stampOf, or no file would match its stamp.
    return static_cast<std::uint64_t>(now.st_dev) == then.device &&
           static_cast<std::uint64_t>(now.st_ino) == then.inode && now.st_size == then.size &&
           static_cast<std::int64_t>(now.st_mtim.tv_sec) * 1'000'000'000 + now.st_mtim.tv_nsec ==
               then.mtimeNs;
}

bool sameBytes(int folderA, const std::string& a, int folderB, const std::string& b) {
    const FileDescriptor first(::openat(folderA, a.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const FileDescriptor second(::openat(folderB, b.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat one {};
    struct stat two {};
    // The order matters: fstat runs only on descriptors that opened, and the sizes are compared
    // only once both were filled in. Files of different sizes are told apart here without reading
    // a byte.
    if (!first.valid() || !second.valid() || ::fstat(first.get(), &one) != 0 ||
        ::fstat(second.get(), &two) != 0 || !S_ISREG(one.st_mode) || !S_ISREG(two.st_mode) ||
        one.st_size != two.st_size) {
        return false;
    }
    constexpr std::size_t kBlock = 1 << 20;
    std::vector<char> left(kBlock);
    std::vector<char> right(kBlock);
    for (;;) {
        // Both blocks are filled as far as the files go, so they cover the same range. With plain
        // reads, two equal files could return different counts and look different.
        const ssize_t got = readFully(first.get(), left.data(), kBlock);
        const ssize_t other = readFully(second.get(), right.data(), kBlock);
        // The sizes were equal at the start, but a file can shrink or grow while it is read. An
        // error on the second file is caught too, as -1 differs from a count of 0 or more.
        if (got < 0 || other != got) {
            return false;
        }
        // Both files ended together, as the counts are equal here. Two files of 2.5 MiB take
        // rounds of 1, 1 and 0.5 MiB, then this one.
        if (got == 0) {
            return true;
        }
        if (std::memcmp(left.data(), right.data(), static_cast<std::size_t>(got)) != 0) {
            return false;
        }
    }
}

Status removeIfUnchanged(int folderFd, const std::string& name, const FileStamp& expected,
                         const std::string& path) {
    // The check and the removal in one folder opened once: a rename of a level above between
    // them can't make the removal hit another file.
    const std::optional<struct stat> now = lookUp(folderFd, name);
    if (!now || !S_ISREG(now->st_mode) || !sameFileAndData(*now, expected)) {
        return Status::failure(failureOf(FailureKind::ChangedSinceSort, path));
    }
    // Without AT_REMOVEDIR this call refuses a folder.
    if (::unlinkat(folderFd, name.c_str(), 0) != 0) {
        return Status::failure(failureFromError(errno, path));
    }
    return succeeded();
}

Result<RenamedBack> renameBack(int fromFd, const std::string& name, int toFd,
                               const std::string& toName, const std::string& path) {
    using R = Result<RenamedBack>;
    if (::renameat2(fromFd, name.c_str(), toFd, toName.c_str(), RENAME_NOREPLACE) != 0) {
        // Kept at once, as later calls may overwrite errno.
        const int error = errno;
        // EXDEV means two mounts; EINVAL and ENOSYS can mean that the disk or the kernel lacks the
        // exclusive rename. These count as success with `renamed` false.
        if (error == EXDEV || error == EINVAL || error == ENOSYS) {
            return R::success({});
        }
        return R::failure(error == EEXIST ? failureOf(FailureKind::NameTaken, path)
                                          : failureFromError(error));
    }
    RenamedBack back;
    back.renamed = true;
    // After the rename, which moved its ctime: the file as an undo run again would find it.
    if (const std::optional<struct stat> now = lookUp(toFd, toName)) {
        // If the look-up fails, the rename still stands and is reported, only without a stamp.
        back.stamp = stampOf(*now);
    }
    return R::success(back);
}

bool removeFolderIfEmpty(int folderFd, const std::string& name, std::uint64_t device,
                         std::uint64_t inode) {
    const std::optional<struct stat> now = lookUp(folderFd, name);
    if (!now || !S_ISDIR(now->st_mode) || static_cast<std::uint64_t>(now->st_dev) != device ||
        static_cast<std::uint64_t>(now->st_ino) != inode) {
        return false;
    }
    // The kernel itself refuses a folder that isn't empty, so an entry added just before this call
    // keeps the folder in place.
    return ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace brelk
