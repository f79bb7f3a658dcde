// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"
#include "platform/transfer/file_system_traits.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace brelk {

// Gives files their names on one file system without ever replacing a name that exists (a
// dangling link included). It tries, and then keeps using, the first way the file system
// offers: renameat2(RENAME_NOREPLACE); else a hard link and the removal of the old name (NFS,
// NTFS through ntfs-3g); else an O_EXCL reservation of the new name that only our own rename
// then replaces (exFAT and FAT through FUSE have neither).
class NamePlacer {
public:
    // Renames `from` in `fromFolder` to `to` in `toFolder`. Returns 0, EEXIST when the name is
    // taken, or another errno.
    int rename(int fromFolder, const char* from, int toFolder, const char* to);

private:
    enum class Method { RenameNoReplace, Link, Reservation };
    int renameByReservation(int fromFolder, const char* from, int toFolder, const char* to);

    // Threads placing names on one disk share it.
    std::atomic<Method> method_ = Method::RenameNoReplace;
};

// Why a name could not be given in the open folder `folderFd` (`folderPath`) when the disk
// answered `error`: the folder was removed, or (ENOENT) renamed away, with where to;
// std::nullopt when it is neither and the error is the file's own.
std::optional<Failure> folderGoneFailure(int error, int folderFd, const std::string& folderPath);

// Calls place(candidate) with "name", "name (2)", ... until one is not taken: place returns 0
// for success, EEXIST for a taken name, any other errno to give up. A name too long for the
// folder is shortened; on a disk with Windows names, or one that refuses the name's
// characters, the name first becomes windowsSafeName(name). Returns the name used; a folder
// removed meanwhile fails naming `folderPath`.
Result<std::string> placeUnderFreeName(int folderFd, const std::string& folderPath,
                                       const std::string& name, const FileSystemTraits& traits,
                                       const std::function<int(const std::string&)>& place);

// Calls place(name) once: for a file that must get exactly `name` back (an undone sort puts a
// file back under its own name). A taken name fails as NameTaken, naming the path.
Result<std::string> placeUnderExactName(int folderFd, const std::string& folderPath,
                                        const std::string& name,
                                        const std::function<int(const std::string&)>& place);

} // namespace brelk
