#pragma once

#include "core/result.h"
#include "platform/file_descriptor.h"

#include <string>
#include <utility>
#include <vector>

namespace brelk {

// Creates a folder with every missing level, following links: the path is one the user gave.
Status ensureFolder(const std::string& path);

// Makes and opens the destination folders of a sort: the base folder as the user gave it (a
// link there is followed: the user chose it), and every level below it made and entered one
// at a time relative to the level above, never through a link, so that a link someone planted
// in a shared destination can't send files elsewhere. The levels of the last folder stay open,
// so that the next folder opens only the levels it doesn't share with it.
class DestinationFolders {
public:
    // The open folder `relative` below `base` ("2026/Октябрь/" below "/home/me/Sort/"), made if
    // missing, or the reason it can't be: a link among the levels below the base fails.
    Result<int> open(const std::string& base, const std::string& relative);
    // Closes every folder kept open, so that the next call looks them up again (one may have
    // been removed meanwhile).
    void forget();

private:
    std::string base_;
    FileDescriptor baseFd_;
    std::vector<std::pair<std::string, FileDescriptor>> levels_;
};

} // namespace brelk
