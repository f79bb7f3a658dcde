// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace brelk {

// An open folder and its identity, asked once when it was opened: its device and inode (in
// `info`, with its mode), and the mount it was reached through (0 when the system doesn't
// say). Two folders of one mount can trade files by rename; a bind mount of the same disk is
// another mount, where rename fails with EXDEV.
struct KeptFolder {
    int fd = -1;
    struct stat info {};
    std::uint64_t mount = 0;
};

// Fills in `folder`'s identity from its descriptor with one call. Returns 0 or the errno.
int identifyFolder(KeptFolder& folder);

// Whether `path` still leads to `folder` (someone may have renamed or replaced it since it was
// opened): one look-up of the path.
bool folderIsAt(const KeptFolder& folder, const std::string& path);

// Where the open folder `fd` is now, as the system knows it; empty when it was removed or the
// system can't say.
std::string folderPathNow(int fd);

// Whether the open folder `fd` was removed: a name can't be given in it any more.
bool folderRemoved(int fd);

// Where the open folder `fd`, opened as `path`, went when it was renamed away, with a '/' at the
// end; empty when it is still at `path`, was removed, or the system can't say. The kernel
// follows a rename made on this machine even where the disk's own program (FUSE) knows folders
// only by their path and answers for the old one as for a removed folder.
std::string folderRenamedTo(int fd, const std::string& path);

} // namespace brelk
