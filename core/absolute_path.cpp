// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/absolute_path.h"

namespace brelk {

// Joins a relative path to the current folder as text, without touching the disk; ".." parts stay
// as they are.
std::string absolutePath(std::string path, const std::string& currentFolder) {
    if (path.empty() || path.front() == '/' || currentFolder.empty()) {
        return path;
    }
    while (path.starts_with("./")) {
        // Extra slashes go too: ".//a" becomes "a", and "./" becomes empty.
        path.erase(0, path.find_first_not_of('/', 2));
    }
    if (path.empty() || path == ".") {
        return currentFolder;
    }
    return currentFolder + (currentFolder.ends_with('/') ? "" : "/") + path;
}

} // namespace brelk
