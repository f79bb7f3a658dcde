// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/search/directory_entries.h"

#include "platform/dates/file_times.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace brelk {

namespace {

// Classifies one name in an open folder, first cheaply from the listing record, then by a full
// look-up. entryKindOf does not follow links and needs kindOfMode only when the record carries no
// type. lookUpFile follows them, so an entry listed as Link can come back as RegularFile or
// Folder.
EntryKind kindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) {
        return EntryKind::Folder;
    }
    if (S_ISREG(mode)) {
        return EntryKind::RegularFile;
    }
    if (S_ISLNK(mode)) {
        return EntryKind::Link;
    }
    return EntryKind::Other;
}

} // namespace

EntryKind entryKindOf(int folderFd, const dirent64& entry) {
    switch (entry.d_type) {
    case DT_DIR:
        return EntryKind::Folder;
    case DT_REG:
        return EntryKind::RegularFile;
    case DT_LNK:
        return EntryKind::Link;
    case DT_UNKNOWN: {
        struct stat info {};
        // An entry that can't be asked, perhaps removed since the listing, counts as Other rather
        // than as an error.
        return ::fstatat(folderFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                   ? kindOfMode(info.st_mode)
                   : EntryKind::Other;
    }
    default:
        return EntryKind::Other;
    }
}

// Uses `dates` without a lock, so threads looking up files at once each pass their own.
FileFacts lookUpFile(int folderFd, const char* name, LocalDates& dates) {
    struct statx info {};
    FileFacts facts;
    if (::statx(folderFd, name, AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_MTIME | STATX_BTIME,
                &info) != 0) {
        // Removed meanwhile, or a link that names nothing: no file. Anything else (a folder the
        // user may list but not search, a failing disk) leaves a file out unseen.
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) {
            facts.kind = InspectedKind::Unreadable;
            facts.error = errno;
        }
        // For those three errors the facts keep their default kind, with no error set.
        return facts;
    }
    if (S_ISDIR(info.stx_mode)) {
        facts.kind = InspectedKind::Folder;
        return facts;
    }
    if (!S_ISREG(info.stx_mode)) {
        facts.kind = InspectedKind::Other;
        return facts;
    }
    facts.kind = InspectedKind::RegularFile;
    facts.modified = LocalTime{dates.localSeconds(info.stx_mtime.tv_sec)};
    const std::int64_t created = creationTime(info);
    // Equal seconds, say both 1700000000, reuse the converted value and save a second localSeconds
    // call.
    facts.created =
        created == info.stx_mtime.tv_sec ? facts.modified : LocalTime{dates.localSeconds(created)};
    return facts;
}

} // namespace brelk
