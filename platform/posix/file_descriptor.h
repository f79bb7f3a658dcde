// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace brelk {

// An open file descriptor, closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1) { FileDescriptor old(std::exchange(fd_, fd)); }
    int release() { return std::exchange(fd_, -1); }
    // Closes now, so that a write error reported only at close (NFS, quotas) is seen.
    // Returns 0 or the errno.
    int closeChecked() {
        const int result = ::close(std::exchange(fd_, -1));
        return (result == 0 || errno == EINTR) ? 0 : errno;
    }

private:
    int fd_;
};

} // namespace brelk
