// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/source_folders.h"

#include "platform/posix/open_folder.h"

#include <cerrno>
#include <fcntl.h>

namespace brelk {

// The descriptor returned stays owned by this object; opening another folder replaces it.
Result<int> SourceFolders::open(const std::string& path) {
    if (fd_.valid() && path == path_) {
        return Result<int>::success(fd_.get());
    }
    // The separator test keeps "/a/bc" from passing as a folder below "/a/b".
    if (fd_.valid() && path.size() > path_.size() && path.compare(0, path_.size(), path_) == 0 &&
        (path[path_.size()] == '/' || path_.back() == '/')) {
        // Below the folder open now: one level at a time from it.
        FileDescriptor level;
        // Borrowed from `fd_`, which is replaced only after the whole walk: a level that fails
        // leaves the earlier folder and its path in place.
        int current = fd_.get();
        for (std::size_t start = path_.size(); start < path.size();) {
            std::size_t end = path.find('/', start);
            if (end == std::string::npos) {
                end = path.size();
            }
            // Empty pieces are skipped: from "/a" to "/a/b//c" only "b" and "c" are opened.
            if (end > start) {
                FileDescriptor below(::openat(current, path.substr(start, end - start).c_str(),
                                              O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!below.valid()) {
                    return Result<int>::failure(failureFromError(errno));
                }
                level = std::move(below);
                current = level.get();
            }
            start = end + 1;
        }
        // No level was opened when the path only gained slashes ("/a" to "/a/"): the same
        // descriptor serves.
        if (level.valid()) {
            fd_ = std::move(level);
        }
    } else {
        fd_.reset(openFolder(path, O_PATH));
        if (!fd_.valid()) {
            path_.clear();
            return Result<int>::failure(failureFromError(errno));
        }
    }
    path_ = path;
    // Otherwise identity() would answer with the previous folder's identity.
    infoKnown_ = false;
    return Result<int>::success(fd_.get());
}

// A failed look-up isn't remembered, so the next call tries again.
const KeptFolder* SourceFolders::identity() {
    if (!infoKnown_ && fd_.valid()) {
        identity_.fd = fd_.get();
        infoKnown_ = identifyFolder(identity_) == 0;
    }
    return infoKnown_ ? &identity_ : nullptr;
}

} // namespace brelk
