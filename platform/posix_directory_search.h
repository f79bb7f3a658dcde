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

} // namespace brelk
