#pragma once

#include "core/file_stamp.h"
#include "core/result.h"

#include <cstdint>
#include <string>

namespace brelk {

// Removes the file at `path` if it is still exactly `expected` (what a sort left there): a file
// changed, replaced or gone fails as ChangedSinceSort and stays.
Status removeIfUnchanged(const std::string& path, const FileStamp& expected);

// Removes the folder at `path` if it is still the one made (device, inode) and empty; whether it
// was removed. A folder that holds anything stays, as does one that is not the folder made.
bool removeFolderIfEmpty(const std::string& path, std::uint64_t device, std::uint64_t inode);

} // namespace brelk
