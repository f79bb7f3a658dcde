/*
 * Removes a single file or folder, provided that it still is what the caller expects. Both
 * functions open the parent folder, look the name up there without following a link, compare, and
 * remove through the same descriptor. A file must match its whole stamp, a folder only its device
 * and inode, because a folder's times change as entries come and go.
 */
#include "platform/journal/undo_steps.h"

#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_identity.h"
#include "platform/transfer/source_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelk {

namespace {} // namespace

Status removeIfUnchanged(const std::string& path, const FileStamp& expected) {
    const PathParts parts = splitPath(path);
    // The check and the removal in one folder opened once: a rename of a level above between
    // them can't make the removal hit another file.
    const FileDescriptor folder(::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A parent that can't be opened counts as a change, whatever the cause; an errno is passed on
    // only when the removal itself fails.
    if (!folder.valid()) {
        return Status::failure(failureOf(FailureKind::ChangedSinceSort, path));
    }
    struct stat now {};
    if (::fstatat(folder.get(), parts.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !(stampOf(now) == expected)) {
        return Status::failure(failureOf(FailureKind::ChangedSinceSort, path));
    }
    if (::unlinkat(folder.get(), parts.name.c_str(), 0) != 0) {
        return Status::failure(failureFromError(errno, path));
    }
    return succeeded();
}

bool removeFolderIfEmpty(const std::string& path, std::uint64_t device, std::uint64_t inode) {
    const PathParts parts = splitPath(path);
    const FileDescriptor folder(::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat now {};
    if (!folder.valid() ||
        ::fstatat(folder.get(), parts.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(now.st_mode) || static_cast<std::uint64_t>(now.st_dev) != device ||
        static_cast<std::uint64_t>(now.st_ino) != inode) {
        return false;
    }
    // With AT_REMOVEDIR the kernel refuses a folder that still has entries, so none need be listed
    // first.
    return ::unlinkat(folder.get(), parts.name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace brelk
