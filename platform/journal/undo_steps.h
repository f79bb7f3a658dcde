// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/file_stamp.h"
#include "core/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace brelk {

// The file `name` in the open folder `folderFd` itself (a link is not followed), if any.
std::optional<struct stat> lookUp(int folderFd, const std::string& name);

// Whether `now` is the file `then` was, with the same data: device, inode, size and
// modification time. Not the ctime, which every rename moves (a later sort's, an undo's).
bool sameFileAndData(const struct stat& now, const FileStamp& then);

// Whether the files `a` in folder `folderA` and `b` in folder `folderB` are regular files with
// the same bytes (links not followed).
bool sameBytes(int folderA, const std::string& a, int folderB, const std::string& b);

// Removes `name` from the open folder `folderFd` if it is still the file `expected` was
// (sameFileAndData): one that changed or is gone fails as ChangedSinceSort and stays.
Status removeIfUnchanged(int folderFd, const std::string& name, const FileStamp& expected,
                         const std::string& path);

// What renameBack did.
struct RenamedBack {
    // False: this rename can't be made so between the two folders (another mount, a disk
    // without an exclusive rename); nothing moved, and the caller takes another way.
    bool renamed = false;
    std::optional<FileStamp> stamp; // the file under its new name, if it could be looked at
};

// Renames `name` in the open folder `fromFd` to `toName` in the open folder `toFd`, never over
// a file: a name taken fails as NameTaken for `path` (the file's old path), and nothing moves.
Result<RenamedBack> renameBack(int fromFd, const std::string& name, int toFd,
                               const std::string& toName, const std::string& path);

// Removes the empty folder `name` of the open folder `folderFd` if it is still the one made
// (device, inode); whether it was removed. A folder that holds anything stays, as does one that
// is not the folder made.
bool removeFolderIfEmpty(int folderFd, const std::string& name, std::uint64_t device,
                         std::uint64_t inode);

} // namespace brelk
