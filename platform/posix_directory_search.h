#pragma once

#include "core/folder_scan.h"
#include "platform/local_dates.h"

namespace brelk {

// The folder scan's directory search on POSIX: one readdir pass per folder, one statx per
// listed file, names kept as the exact bytes the file system gave.
class PosixDirectorySearch : public DirectorySearch {
public:
    std::unique_ptr<DirectoryListing> open(const std::string& folderPath) override;
    std::string currentDirectory() override;

    LocalDates& localDates() { return dates_; }

private:
    LocalDates dates_;
};

// Opens a folder for reading, also one whose path is longer than the system's limit
// (walking it a component at a time). Returns a descriptor, or -1 with errno set.
int openFolder(const std::string& path);

} // namespace brelk
