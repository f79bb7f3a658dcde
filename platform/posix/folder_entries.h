// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/posix/file_descriptor.h"

#include <dirent.h>

namespace brelk {

// A folder read entry by entry (readdir) through a descriptor it takes over; closed when it goes.
class FolderEntries {
public:
    // Not valid() when the descriptor is none or no listing could be made of it (it is closed).
    explicit FolderEntries(FileDescriptor fd) : dir_(fd.valid() ? ::fdopendir(fd.get()) : nullptr) {
        if (dir_ != nullptr) {
            (void)fd.release(); // closedir closes it
        }
    }
    ~FolderEntries() {
        if (dir_ != nullptr) {
            ::closedir(dir_);
        }
    }
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    bool valid() const { return dir_ != nullptr; }
    // The folder's descriptor, for calls relative to it.
    int fd() const { return ::dirfd(dir_); }
    // The next entry, or null at the end (or on an error of the listing).
    const dirent* next() { return ::readdir(dir_); }

private:
    DIR* dir_;
};

} // namespace brelk
