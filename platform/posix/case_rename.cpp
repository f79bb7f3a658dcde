// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/case_rename.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelk {

// Decides from the names first, then from the disk: the wanted name must be found by a look-up,
// yet be absent from the folder's listing, while the old name is in it. Any error on the way gives
// false.
bool onlyItsCaseChanges(int folderFd, const std::string& own, const std::string& wanted) {
    if (own == wanted || own.size() != wanted.size() ||
        ::strcasecmp(own.c_str(), wanted.c_str()) != 0) {
        return false;
    }
    struct stat found {};
    if (::fstatat(folderFd, wanted.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    // A new open of the folder gives the listing its own read position and leaves `folderFd` open
    // after closedir.
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    bool exact = false;
    bool ownSeen = false;
    // A listing cut short by an error could have missed the exact name: then the case counts.
    bool complete = false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared before, tells
        // them apart.
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            complete = errno == 0;
            break;
        }
        exact = exact || wanted == entry->d_name;
        ownSeen = ownSeen || own == entry->d_name;
    }
    ::closedir(listing);
    return complete && ownSeen && !exact;
}

} // namespace brelk
