// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal/folder_levels.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace brelk {

namespace {

// The level paths of an absolute folder path: "/", "/a", "/a/b".
std::vector<std::string> levelPaths(const std::string& folder) {
    std::vector<std::string> paths{"/"};
    for (std::size_t start = 1; start < folder.size();) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos) {
            end = folder.size();
        }
        if (end > start) {
            paths.push_back(folder.substr(0, end));
        }
        start = end + 1;
    }
    return paths;
}

std::string lastName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

} // namespace

std::vector<JournalLevel> FolderLevels::newLevels(const std::string& folder) {
    std::vector<JournalLevel> found;
    // A folder given before costs nothing: the rows of a sort go to a few folders in turn.
    if (folder.empty() || folder[0] != '/' || known_.count(folder) != 0) {
        return found;
    }
    const std::vector<std::string> paths = levelPaths(folder);
    std::size_t shared = 0;
    while (shared < chain_.size() && shared < paths.size() &&
           chain_[shared].path == paths[shared]) {
        ++shared;
    }
    chain_.resize(shared);
    for (std::size_t level = shared; level < paths.size(); ++level) {
        const int above = level == 0 ? AT_FDCWD : chain_.back().fd.get();
        const std::string name = level == 0 ? std::string("/") : lastName(paths[level]);
        struct stat itself {};
        if (::fstatat(above, name.c_str(), &itself, AT_SYMLINK_NOFOLLOW) != 0) {
            break;
        }
        const bool link = S_ISLNK(itself.st_mode);
        // A link the user's path went through is followed, as the sort followed it.
        FileDescriptor fd(::openat(above, name.c_str(),
                                   O_PATH | O_DIRECTORY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
        struct stat info {};
        if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
            break;
        }
        if (known_.insert(paths[level]).second) {
            found.push_back({paths[level], static_cast<std::uint64_t>(info.st_dev),
                             static_cast<std::uint64_t>(info.st_ino), link});
        }
        chain_.push_back({paths[level], std::move(fd)});
    }
    return found;
}

} // namespace brelk
