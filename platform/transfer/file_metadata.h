// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/metadata_loss.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace brelk {

struct FileSystemTraits;

// The permission bits new files get taken away (the umask), read once.
mode_t processUmask();

// Gives the copy `target` of the open file `source` (described by `info`, on a file system
// with `sourceTraits`) what cp gives a new file: the permission bits less the umask, never
// set-id bits; and its modification and access times. Best effort: what the destination
// refuses is skipped, never a failure, and returned, as cp tells it: the times refused; the
// permission bits refused, but not by a disk that holds none (FAT, exFAT: the copy is a new
// file and gets that disk's own, as cp's copies do).
MetadataLoss keepCopyMetadata(int source, const struct stat& info,
                              const FileSystemTraits& sourceTraits, int target);

// Gives `target` what mv keeps of a file moved between disks: owner (when root) and group,
// mode, extended attributes with the ACLs, and times. Best effort, as above; the kept file is
// never more open than its source was. Returns what was refused or could not be read, as mv
// tells it ("failed to preserve ownership"): all of it, but a group other than one's own
// refused to a user who may not give it (EPERM, EINVAL), which mv passes by too.
MetadataLoss keepMoveMetadata(int source, const struct stat& info,
                              const FileSystemTraits& sourceTraits, int target);

} // namespace brelk
