// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/search/posix_directory_search.h"

#include "platform/posix/current_folder.h"
#include "platform/posix/open_file_limit.h"
#include "platform/posix/open_folder.h"
#include "platform/search/directory_entries.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brelk {

// Reads the folder through the walk's own descriptor of it, with getdents64: no second
// descriptor and none of the checks fdopendir makes. Should the walk go on while the listing is
// still read, the listing takes a descriptor of its own first.
class PosixListing : public DirectoryListing {
public:
    PosixListing(int fd, LocalDates& dates, PosixListing*& live)
        : fd_(fd), dates_(dates), live_(&live) {
        live = this;
    }
    ~PosixListing() override {
        if (live_ != nullptr && *live_ == this) {
            *live_ = nullptr;
        }
    }
    PosixListing(const PosixListing&) = delete;
    PosixListing& operator=(const PosixListing&) = delete;

    void takeOwnDescriptor() {
        own_.reset(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
        fd_ = own_.get();
        if (fd_ < 0) {
            error_ = errno;
        }
        live_ = nullptr;
    }

    bool next(DirEntry& entry) override {
        while (at_ == end_) {
            const ssize_t read = done_ || fd_ < 0 ? 0 : ::getdents64(fd_, buffer_, sizeof buffer_);
            if (read <= 0) {
                if (read < 0) {
                    error_ = errno;
                }
                done_ = true;
                return false;
            }
            at_ = 0;
            end_ = static_cast<std::size_t>(read);
        }
        const auto* found = reinterpret_cast<const dirent64*>(buffer_ + at_);
        at_ += found->d_reclen;
        entry.name.assign(found->d_name);
        entry.kind = entryKindOf(fd_, *found);
        return true;
    }

    FileFacts inspect(const DirEntry& entry) override {
        return lookUpFile(fd_, entry.name.c_str(), dates_);
    }

    int error() const override { return error_; }

private:
    int fd_;
    int error_ = 0;
    FileDescriptor own_; // the listing's own descriptor, once it took one
    bool done_ = false;
    LocalDates& dates_;
    PosixListing** live_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    alignas(dirent64) char buffer_[32768];
};

PosixDirectorySearch::~PosixDirectorySearch() {
    endWalk();
}

void PosixDirectorySearch::releaseListing() {
    if (liveListing_ != nullptr) {
        liveListing_->takeOwnDescriptor();
        liveListing_ = nullptr;
    }
}

OpenedListing PosixDirectorySearch::open(const std::string& folderPath) {
    endWalk();
    // The listing's own descriptor, should it need one, and the one a reopening takes on its
    // way up.
    const std::size_t budget = folderDescriptorBudget(kMaxOpenLevels + 2);
    maxOpenLevels_ = budget > 2 ? budget - 2 : 1;
    const int fd = openFolder(folderPath);
    if (fd < 0) {
        return unreadFolder(errno, folderPath);
    }
    return listingOf(fd, folderPath.size());
}

OpenedListing PosixDirectorySearch::openSubfolder(const std::string& folderPath,
                                                  std::size_t parentLength) {
    releaseListing();
    // The parent is the level opened under that path; the ones below it are done with.
    std::size_t parent = levels_.size();
    while (parent > 0 && levels_[parent - 1].pathLength > parentLength) {
        --parent;
    }
    const std::size_t nameEnd = folderPath.find_last_not_of('/') + 1;
    if (parent == 0 || levels_[parent - 1].pathLength != parentLength || nameEnd <= parentLength) {
        return open(folderPath);
    }
    --parent;
    int parentError = levels_[parent].fd.valid() ? 0 : reopenParent(parent, folderPath);
    closeLevelsBelow(parent);
    if (parentError == EMFILE || parentError == ENFILE) {
        parentError = reopenParent(parent, folderPath); // by its path, the levels below let go
    }
    if (parentError != 0) {
        return unreadFolder(parentError, folderPath);
    }
    const std::string name = folderPath.substr(parentLength, nameEnd - parentLength);
    for (;;) {
        // The listing said this is a folder: a link put in its place is not followed.
        const int fd = ::openat(levels_[parent].fd.get(), name.c_str(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            return listingOf(fd, folderPath.size());
        }
        // The rest of the program took the descriptors the walk counted on: the walk gives up
        // its oldest level, as at its own limit, rather than a folder.
        if ((errno != EMFILE && errno != ENFILE) || firstOpen_ >= parent) {
            return unreadFolder(errno, folderPath);
        }
        closeOldestLevel();
    }
}

void PosixDirectorySearch::endWalk() {
    releaseListing();
    levels_.clear();
    firstOpen_ = 0;
}

// Takes `fd`, a folder opened for reading, as the walk's new deepest level.
OpenedListing PosixDirectorySearch::listingOf(int fd, std::size_t pathLength) {
    while (firstOpen_ < levels_.size() && levels_.size() - firstOpen_ >= maxOpenLevels_) {
        closeOldestLevel();
    }
    levels_.push_back(Level{FileDescriptor(fd), pathLength, 0, 0});
    return OpenedListing::success(std::make_unique<PosixListing>(fd, dates_, liveListing_));
}

// Closed until the walk comes back up to it; what it is is remembered to check the folder then
// found.
void PosixDirectorySearch::closeOldestLevel() {
    Level& oldest = levels_[firstOpen_];
    struct stat info {};
    const bool known = ::fstat(oldest.fd.get(), &info) == 0;
    oldest.device = known ? info.st_dev : 0;
    oldest.inode = known ? info.st_ino : 0;
    oldest.fd.reset();
    ++firstOpen_;
}

// Opens the closed level `parent` again: up from its nearest open descendant one ".." at a time
// (each step one name, so the time stays linear over the walk), or, where that is no longer the
// same folder (it was moved meanwhile), by its path. 0, or the errno of the opening by path.
int PosixDirectorySearch::reopenParent(std::size_t parent, const std::string& folderPath) {
    FileDescriptor fd;
    if (firstOpen_ < levels_.size()) {
        // Up from the open level, which stays its own; each step's folder held until the next.
        int at = levels_[firstOpen_].fd.get();
        for (std::size_t level = firstOpen_; level > parent && at >= 0; --level) {
            fd = FileDescriptor(::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            at = fd.get();
        }
        struct stat info {};
        if (fd.valid() && (::fstat(fd.get(), &info) != 0 || info.st_dev != levels_[parent].device ||
                           info.st_ino != levels_[parent].inode)) {
            fd.reset();
        }
    }
    if (!fd.valid()) {
        fd.reset(openFolder(folderPath.substr(0, levels_[parent].pathLength), O_PATH));
    }
    if (!fd.valid()) {
        return errno;
    }
    levels_[parent].fd = std::move(fd);
    firstOpen_ = parent;
    return 0;
}

// Forgets the levels deeper than `level`.
void PosixDirectorySearch::closeLevelsBelow(std::size_t level) {
    levels_.resize(level + 1);
    firstOpen_ = std::min(firstOpen_, levels_.size());
}

std::string PosixDirectorySearch::currentDirectory() {
    const Result<std::string> folder = currentFolder();
    return folder ? folder.value() : ".";
}

} // namespace brelk
