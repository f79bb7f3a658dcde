// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>

namespace brelk {

// A file found in a destination folder with the same bytes as the file being transferred.
struct Twin {
    std::string name;
    struct stat info; // as compared
};

// The file under `name` or under a name of its "(n)" series in the open folder `folderFd` whose
// content equals the open file `source` of `size` bytes. Only files of that size are read, in
// large blocks up to the first difference. The series is followed as collision names make it,
// up to its first free number.
std::optional<Twin> findIdenticalTwin(int folderFd, const std::string& name, int source,
                                      off_t size);

} // namespace brelk
