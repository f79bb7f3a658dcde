// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace brelk {

struct FileSystemTraits;

// The permission bits new files get taken away (the umask), read once.
mode_t processUmask();

// Gives the copy `target` of the open file `source` (described by `info`, on a file system
// with `sourceTraits`) what cp gives a new file: the permission bits less the umask, never
// set-id bits; and its modification and access times. Best effort: what the destination
// can't hold is skipped, never a failure.
void keepCopyMetadata(int source, const struct stat& info, const FileSystemTraits& sourceTraits,
                      int target);

// Gives `target` what mv keeps of a file moved between disks: owner (when root) and group,
// mode, extended attributes with the ACLs, and times. Best effort, as above; the kept file is
// never more open than its source was.
void keepMoveMetadata(int source, const struct stat& info, const FileSystemTraits& sourceTraits,
                      int target);

} // namespace brelk
