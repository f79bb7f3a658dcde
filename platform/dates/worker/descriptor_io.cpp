// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/worker/descriptor_io.h"

#include <exiv2/error.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace brelk {

DescriptorIo::DescriptorIo(int fd, off_t size) : fd_(fd), size_(size) {}

// Only the mapping is released; fd_ stays open, so whoever passed it in must close it.
DescriptorIo::~DescriptorIo() {
    munmap();
}

// Rewinds, but leaves error_ as it is: once a pread has failed, every later open() returns 1.
int DescriptorIo::open() {
    at_ = 0;
    eof_ = false;
    return error_ == 0 ? 0 : 1;
}

// Drops the mapping alone. The position, the buffer and fd_ are untouched, so reads still work
// afterwards.
int DescriptorIo::close() {
    return munmap();
}

long DescriptorIo::write(const Exiv2::byte*, long) {
    return 0;
}

long DescriptorIo::write(Exiv2::BasicIo&) {
    return 0;
}

int DescriptorIo::putb(Exiv2::byte) {
    return EOF;
}

// With no return value to report a refusal through, this throws where the write calls return 0 or
// EOF.
void DescriptorIo::transfer(Exiv2::BasicIo&) {
    throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "DescriptorIo::transfer");
}

Exiv2::DataBuf DescriptorIo::read(long count) {
    // A size field of a damaged file may ask for more than the whole file holds.
    if (count < 0 || count > size_) {
        throw Exiv2::Error(Exiv2::kerInvalidMalloc);
    }
    Exiv2::DataBuf buffer(count);
    const long got = read(buffer.pData_, count);
    if (got < 0) {
        throw Exiv2::Error(Exiv2::kerInputDataReadFailed);
    }
    buffer.size_ = got;
    return buffer;
}

long DescriptorIo::read(Exiv2::byte* buffer, long count) {
    long done = 0;
    while (done < count) {
        // From what the last read brought in: Exiv2 reads markers byte by byte.
        if (at_ >= bufferedAt_ && at_ < bufferedAt_ + static_cast<off_t>(buffered_.size())) {
            const auto offset = static_cast<std::size_t>(at_ - bufferedAt_);
            const long take = std::min(count - done, static_cast<long>(buffered_.size() - offset));
            std::memcpy(buffer + done, buffered_.data() + offset, static_cast<std::size_t>(take));
            done += take;
            at_ += take;
            continue;
        }
        const long wanted = count - done;
        if (wanted >= kBufferBytes) { // a large block: straight into the caller's buffer
            const ssize_t got = preadRetried(buffer + done, static_cast<std::size_t>(wanted), at_);
            if (got <= 0) {
                break;
            }
            done += got;
            at_ += got;
            continue;
        }
        // Fills the buffer without advancing at_; the next pass copies from it. On end or failure
        // it shrinks to empty, so stale bytes can't match the new bufferedAt_.
        buffered_.resize(kBufferBytes);
        const ssize_t got = preadRetried(buffered_.data(), buffered_.size(), at_);
        buffered_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        bufferedAt_ = at_;
        if (got <= 0) {
            break;
        }
    }
    // A short count after a failed pread isn't the end of the file, so eof_ stays down.
    if (done < count && error_ == 0) {
        eof_ = true;
    }
    return done;
}

ssize_t DescriptorIo::preadRetried(void* into, std::size_t count, off_t at) {
    for (;;) {
        const ssize_t got = ::pread(fd_, into, count, at);
        if (got >= 0 || errno != EINTR) {
            if (got < 0) {
                error_ = errno;
            }
            return got;
        }
    }
}

int DescriptorIo::getb() {
    Exiv2::byte value = 0;
    // A byte comes back as 0 to 255, so 0xFF can't be mistaken for the negative EOF.
    return read(&value, 1) == 1 ? value : EOF;
}

int DescriptorIo::seek(long offset, Position from) {
    off_t base = 0;
    if (from == cur) {
        base = at_;
    } else if (from == end) {
        base = size_;
    }
    // Subtracting from size_ avoids overflow in base + offset. With size_ 100 and base 90, an
    // offset of 10 lands on the end and is accepted; 11 is refused and at_ stays put.
    if ((offset > 0 && base > size_ - offset) || base + offset < 0) {
        return 1;
    }
    at_ = base + offset;
    eof_ = false;
    return 0;
}

Exiv2::byte* DescriptorIo::mmap(bool writeable) {
    if (writeable) {
        throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "DescriptorIo::mmap");
    }
    // One mapping at a time: a pointer from an earlier call is invalid from here on.
    munmap();
    static Exiv2::byte empty = 0;
    // The system's mmap rejects a zero length, so an empty file gets a non-null pointer to a
    // static byte; mapped_ stays null and munmap() has nothing to release.
    if (size_ == 0) {
        return &empty;
    }
    void* mapped = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (mapped == MAP_FAILED) {
        throw Exiv2::Error(Exiv2::kerCallFailed, "mmap", errno);
    }
    mapped_ = mapped;
    return static_cast<Exiv2::byte*>(mapped);
}

int DescriptorIo::munmap() {
    if (mapped_ != nullptr) {
        ::munmap(mapped_, static_cast<size_t>(size_));
        mapped_ = nullptr;
    }
    return 0;
}

long DescriptorIo::tell() const {
    return at_;
}

size_t DescriptorIo::size() const {
    return static_cast<size_t>(size_);
}

bool DescriptorIo::isopen() const {
    return true;
}

int DescriptorIo::error() const {
    return error_;
}

bool DescriptorIo::eof() const {
    return eof_;
}

std::string DescriptorIo::path() const {
    return "descriptor " + std::to_string(fd_);
}

} // namespace brelk
