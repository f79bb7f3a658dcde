#pragma once

#include <cstdint>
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

} // namespace brelk
