// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exiv2/basicio.hpp>

#include <sys/types.h>
#include <vector>

namespace brelk {

// Exiv2's input from a descriptor the reader was handed, read only: the sandboxed date reader
// may open nothing by name. Reads go through pread, so the descriptor's offset stays untouched,
// 64 KiB at a time.
class DescriptorIo final : public Exiv2::BasicIo {
public:
    // `size`: the file's, as its reader found it.
    DescriptorIo(int fd, off_t size);
    ~DescriptorIo() override;
    DescriptorIo(const DescriptorIo&) = delete;
    DescriptorIo& operator=(const DescriptorIo&) = delete;

    int open() override;
    int close() override;
    long write(const Exiv2::byte* data, long count) override;
    long write(Exiv2::BasicIo& source) override;
    int putb(Exiv2::byte data) override;
    Exiv2::DataBuf read(long count) override;
    long read(Exiv2::byte* buffer, long count) override;
    int getb() override;
    void transfer(Exiv2::BasicIo& source) override;
    int seek(long offset, Position from) override;
    Exiv2::byte* mmap(bool writeable) override;
    int munmap() override;
    long tell() const override;
    size_t size() const override;
    bool isopen() const override;
    int error() const override;
    bool eof() const override;
    std::string path() const override;

private:
    static constexpr long kBufferBytes = 64 * 1024;
    ssize_t preadRetried(void* into, std::size_t count, off_t at);

    int fd_;
    std::vector<Exiv2::byte> buffered_; // the bytes at bufferedAt_, as last read
    off_t bufferedAt_ = 0;
    off_t size_ = 0;
    off_t at_ = 0;
    bool eof_ = false;
    int error_ = 0;
    void* mapped_ = nullptr;
};

} // namespace brelk
