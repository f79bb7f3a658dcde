// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/open_folder.h"

#include "platform/posix/file_descriptor.h"

#include <cerrno>
#include <unistd.h>

namespace brelk {

// Tries the whole path in one call and, when that fails with ENAMETOOLONG, walks it a component at
// a time with openat, each level opened relative to the one before.
int openFolder(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENAMETOOLONG) {
        return fd;
    }
    // The last level to open is the last component that is not empty.
    const std::size_t lastEnd = path.find_last_not_of('/') + 1;
    // The path is not empty here: an empty one fails with ENOENT above.
    FileDescriptor current(
        ::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t start = 0; current.valid() && start < lastEnd;) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            // For "/a/b//" lastEnd is 4: "b" ends there and gets the caller's flags, "a" gets
            // O_PATH.
            const int levelFlags = end == lastEnd ? flags : O_PATH;
            const int next = ::openat(current.get(), path.substr(start, end - start).c_str(),
                                      levelFlags | O_DIRECTORY | O_CLOEXEC);
            // Keeps openat's errno across reset(), so that a failed level reports its own error.
            const int saved = errno;
            current.reset(next);
            errno = saved;
        }
        start = end + 1;
    }
    return current.release();
}

} // namespace brelk
