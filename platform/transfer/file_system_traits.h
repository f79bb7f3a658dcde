// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>

namespace brelk {

// What a file system can hold, as far as a transfer must know it.
struct FileSystemTraits {
    // Names must be valid on Windows (FAT, exFAT): see windowsSafeName.
    bool windowsNames = false;
    // Keeps Unix permission bits; on FAT, exFAT and NTFS the modes shown are made up by the
    // driver (often 0777) and say nothing of the owner's intent.
    bool keepsModes = true;
    std::uint64_t maxFileSize = std::numeric_limits<std::uint64_t>::max();
    // A file keeps its inode number while it exists. FAT and exFAT hand numbers out as a file
    // is looked up (the kernel's per loaded inode, FUSE's per node it holds) and give them
    // again to other files once dropped: a recorded number may name another file.
    bool stableInodes = true;
    // A rename that changes only a name's letter case does so; fusefat spins forever on some
    // ("img.JPG" to "IMG.JPG").
    bool renamesCase = true;
};

// The traits of the file system that holds the open folder `folderFd`. It costs a few calls
// (FUSE: a read of the mount table and maybe a probe file), so callers keep the answer per
// device for as long as the disks can't change under them. A folder that can't be examined
// gets the defaults.
FileSystemTraits fileSystemTraits(int folderFd);

} // namespace brelk
