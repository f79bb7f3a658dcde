// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/file_stamp.h"
#include "platform/posix/file_descriptor.h"

#include <optional>
#include <string>
#include <sys/stat.h>

namespace brelk {

// The same file: one device, one inode.
bool sameFile(const struct stat& a, const struct stat& b);

// Whether the file changed since `before`: another file, its data (size, mtime) or anything
// about it (ctime: an edit whose tool puts the mtime back still moves the ctime).
bool changedSince(const struct stat& before, const struct stat& after);

FileStamp stampOf(const struct stat& info);
// The stamp of what stands at `path` itself (a link is not followed); none when nothing does.
std::optional<FileStamp> stampAt(const std::string& path);
// The same for `name` in the open folder `folderFd`: one look-up, not a walk of the path.
std::optional<FileStamp> stampAt(int folderFd, const std::string& name);

// Stamps of many files, one folder's files after another's: each folder is opened once and each
// file looked up by its name in it. On a network disk a walk of the whole path costs a round trip
// per level, and the attributes the look-up brought are taken without another (a search has just
// asked for them): a stamp a little stale only makes a later check find the file changed.
class FolderStamps {
public:
    std::optional<FileStamp> at(const std::string& path);

private:
    std::string folder_;
    FileDescriptor folderFd_;
};

} // namespace brelk
