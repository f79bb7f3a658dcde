// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An ext4 disk on a loop device over a file served by brelk_pullable_file
// (tests/support/pullable_file.cpp): a stick that can be pulled (every read and write of it then
// fails with EIO) and plugged back in, or a slow one whose every flush takes a while.
#include <QProcess>

#include <string>

namespace brelk::testing {

class PullableDisk {
public:
    // Its image, the served file and the mount point are made in `folder`. `program` is the
    // path of brelk_pullable_file. Once slow() is called, each flush of the disk (and so each
    // sync of the file system on it) takes `flushMilliseconds` and each read from it
    // `readMilliseconds`, until fast() is called.
    PullableDisk(const std::string& folder, std::string program, long flushMilliseconds = 0,
                 long readMilliseconds = 0);
    ~PullableDisk();
    PullableDisk(const PullableDisk&) = delete;
    PullableDisk& operator=(const PullableDisk&) = delete;

    // Empty when it is mounted and ready, else what went wrong.
    std::string make();
    const std::string& path() const { return mountPoint_; }
    // Every read and write fails with EIO from now on.
    void pull();
    // Taken down as a pulled stick is (its cache gone), plugged in, checked and mounted again.
    std::string plugBackIn();
    void slow();
    // Reads, writes and flushes pass through again at once, as on a disk that was never slow.
    void fast();

private:
    std::string attachAndMount();
    void signal(int number);
    void unmount();
    void detach();

    std::string program_;
    long flushMilliseconds_;
    long readMilliseconds_;
    std::string image_;
    std::string served_;
    std::string mountPoint_;
    std::string device_;
    QProcess server_;
    bool mounted_ = false;
};

} // namespace brelk::testing
