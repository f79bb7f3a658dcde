// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/writable_destination.h"

#include "platform/posix/file_descriptor.h"
#include "platform/transfer/destination_folders.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace brelk {

namespace {

Status refused(int error, const std::string& path) {
    Failure failure = failureFromError(error, path, FailureStep::CheckingDestination);
    if (failure.kind != FailureKind::NoPermission) {
        return succeeded();
    }
    return Status::failure(std::move(failure));
}

} // namespace

Status prepareDestination(const std::string& path) {
    if (Status made = ensureFolder(path); !made) {
        return made;
    }
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return refused(errno, path);
    }
    // An unnamed file asks the disk itself (a read-only mount, a NAS that refuses, root on a
    // squashed share) and leaves nothing behind.
    FileDescriptor probe(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (probe.valid()) {
        return succeeded();
    }
    const int error = errno;
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
        return refused(error, path);
    }
    // A disk without unnamed files (FAT, exFAT, NTFS through FUSE): the permission bits.
    if (::faccessat(folder.get(), ".", W_OK, AT_EACCESS) != 0) {
        return refused(errno, path);
    }
    return succeeded();
}

} // namespace brelk
