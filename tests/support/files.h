#pragma once

// Small files for tests that make their fixtures by hand: written whole, read back whole.
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace brelk::testing {

// Writes `content` to `path`, replacing what was there; false if any of it could not be written.
inline bool writeFile(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool done =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    return ::close(fd) == 0 && done;
}

// The bytes of `path`, or "<missing>" when it can't be opened.
inline std::string readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "<missing>";
    }
    std::string content;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

} // namespace brelk::testing
