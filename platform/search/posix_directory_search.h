// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/folder_scan.h"
#include "platform/dates/local_dates.h"
#include "platform/posix/file_descriptor.h"

#include <sys/types.h>
#include <vector>

namespace brelk {

class PosixListing;

// The folder scan's directory search on POSIX: one getdents64 pass per folder, one statx per
// listed file, names kept as the exact bytes the file system gave.
//
// A walk opens each subfolder by its one name relative to its parent's descriptor, so the cost
// of a folder does not grow with its depth and no path passes the system's limit. The
// descriptors of the deepest kMaxOpenLevels folders of the walk stay open; a shallower one is
// closed when the walk goes deeper and reopened, once the walk comes back up to it, as ".." of
// its child (checked to be the same folder), so a chain of any depth costs a bounded number of
// descriptors and a linear number of opens. Fewer stay open where the process may open fewer
// (folderDescriptorBudget(), taken at each walk's start), and where an open meets the limit all
// the same, the oldest open level is given up for it; only a walk down to its one open level
// reports a folder as unreadable for want of descriptors.
class PosixDirectorySearch : public DirectorySearch {
public:
    static constexpr std::size_t kMaxOpenLevels = 64;

    PosixDirectorySearch() = default;
    ~PosixDirectorySearch() override;
    PosixDirectorySearch(const PosixDirectorySearch&) = delete;
    PosixDirectorySearch& operator=(const PosixDirectorySearch&) = delete;

    OpenedListing open(const std::string& folderPath) override;
    OpenedListing openSubfolder(const std::string& folderPath, std::size_t parentLength) override;
    void endWalk() override;
    std::string currentDirectory() override;

    LocalDates& localDates() { return dates_; }

private:
    // One folder of the walk, from the start down to the folder last opened.
    struct Level {
        FileDescriptor fd;      // not valid() while closed
        std::size_t pathLength; // of its path as the scan gave it
        dev_t device;           // known from the moment its descriptor is closed
        ino_t inode;
    };

    OpenedListing listingOf(int fd, std::size_t pathLength);
    void closeOldestLevel();
    int reopenParent(std::size_t parent, const std::string& folderPath);
    void closeLevelsBelow(std::size_t level);
    void releaseListing();

    LocalDates dates_;
    std::vector<Level> levels_;
    std::size_t firstOpen_ = 0; // levels_[firstOpen_..] are open, the ones above are closed
    std::size_t maxOpenLevels_ = kMaxOpenLevels;
    PosixListing* liveListing_ = nullptr; // reads the deepest level's descriptor
};

} // namespace brelk
