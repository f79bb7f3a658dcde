#include "platform/dates/worker/descriptor_io.h"

#include <exiv2/error.hpp>

#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelk {

DescriptorIo::DescriptorIo(int fd) : fd_(fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        size_ = info.st_size;
    } else {
        error_ = errno;
    }
}

DescriptorIo::~DescriptorIo() {
    munmap();
}

int DescriptorIo::open() {
    at_ = 0;
    eof_ = false;
    return error_ == 0 ? 0 : 1;
}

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
        const ssize_t got = ::pread(fd_, buffer + done, static_cast<size_t>(count - done), at_);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error_ = errno;
            return done;
        }
        if (got == 0) {
            eof_ = true;
            break;
        }
        done += got;
        at_ += got;
    }
    return done;
}

int DescriptorIo::getb() {
    Exiv2::byte value = 0;
    return read(&value, 1) == 1 ? value : EOF;
}

int DescriptorIo::seek(long offset, Position from) {
    off_t base = 0;
    if (from == cur) {
        base = at_;
    } else if (from == end) {
        base = size_;
    }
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
    munmap();
    static Exiv2::byte empty = 0;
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
