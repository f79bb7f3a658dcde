// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/process_maps.h"

#include "platform/posix/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace brelk {

// Reads /proc/self/maps in pieces of up to 4096 bytes and returns them joined as one string; an
// error in open or read becomes a failure with its errno and the path.
Result<std::string> processMaps() {
    const char* path = "/proc/self/maps";
    const FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        return Result<std::string>::failure(failureFromError(errno, path));
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Result<std::string>::failure(failureFromError(errno, path));
        }
        // A read of 0 bytes marks the end. A short read does not, so it is appended and the loop
        // goes on.
        if (got == 0) {
            return Result<std::string>::success(std::move(text));
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace brelk
