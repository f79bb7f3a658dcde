// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <string>

namespace brelk {

// Opens a folder, also one whose path is longer than one system call takes: then it descends a
// level at a time, the levels above opened as bare handles (O_PATH, which need no read
// permission) and the folder itself with `flags` (added to O_DIRECTORY | O_CLOEXEC).
// Returns a descriptor, or -1 with errno set.
int openFolder(const std::string& path, int flags = O_RDONLY);

} // namespace brelk
