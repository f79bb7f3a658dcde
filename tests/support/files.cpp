// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brelk::testing {

namespace {

// Writes through the file's folder, so that paths of any length work.
bool putFile(const std::string& path, const std::string& data, std::time_t mtime,
             std::optional<mode_t> mode, int how) {
    const int folder = openLongFolder(parentOf(path), O_PATH);
    if (folder < 0) {
        return false;
    }
    // Made private first when a mode is asked for: it comes exactly (no umask) once the bytes
    // are in.
    const int fd = ::openat(folder, lastComponent(path).c_str(),
                            O_WRONLY | O_CREAT | O_CLOEXEC | how, mode ? 0600 : 0644);
    ::close(folder);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    // A write may take fewer bytes than asked, so each turn goes on from `done`. A return of 0 or
    // -1 ends the loop as a failure. Empty data skips the loop with `ok` still true, which leaves
    // an empty file.
    for (std::size_t done = 0; ok && done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && (!mode || ::fchmod(fd, *mode) == 0);
    // Set after the last write, since a write moves the modification time to now. An `mtime` of 0
    // keeps the time of writing.
    if (ok && mtime != 0) {
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ok = ::futimens(fd, times) == 0;
    }
    // The close comes first in the expression so that the descriptor is released even when an
    // earlier step failed. An error told only at the close fails the call too.
    return ::close(fd) == 0 && ok;
}

// Removes `name` and, depth first, what lies below it. Each level is reached from its parent's
// open descriptor, so depth never makes a path too long, but one descriptor stays open per level.
// Failures are not reported: what can't be removed stays.
void removeBelow(int parent, const std::string& name) {
    struct stat info {};
    // A folder without read, write or search permission could not be listed or emptied by a user,
    // so it gets them before it is opened. The check doesn't follow links, which keeps the chmod,
    // which does, off a link's target.
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
        ::fchmodat(parent, name.c_str(), 0700, 0);
    }
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Files end here, and symbolic links too, even those to folders: O_NOFOLLOW refuses them, so
    // the link goes and its target stays.
    if (fd < 0) {
        ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    // On success the stream owns `fd`, and closedir closes it; only the failure branch closes it
    // directly.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    // All names are read before any is removed, since removing entries during readdir may make it
    // pass over some, and a folder that isn't empty can't be removed.
    std::vector<std::string> names;
    while (const dirent* found = ::readdir(dir)) {
        if (std::strcmp(found->d_name, ".") != 0 && std::strcmp(found->d_name, "..") != 0) {
            names.emplace_back(found->d_name);
        }
    }
    for (const std::string& child : names) {
        removeBelow(::dirfd(dir), child);
    }
    ::closedir(dir);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

} // namespace

std::string bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "a/b.jpg" gives "a"; "b.jpg" gives ".", which can be opened as the folder of a bare name.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Tries the whole path in one call and walks it a component at a time only when the kernel finds
// it too long. Returns -1 on failure; otherwise the caller closes the descriptor.
int openLongFolder(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENAMETOOLONG) {
        return fd;
    }
    int current = ::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t start = 0; current >= 0 && start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        // Leading and doubled slashes give empty components, which are skipped: in "/a//b" only
        // "a" (1 to 2) and "b" (4 to 5) are opened.
        if (end > start) {
            // Trailing slashes don't count: in "a/b/" the last component is "b". Only it gets the
            // caller's flags; those above need just search permission.
            const bool last =
                end == path.size() || path.find_first_not_of('/', end) == std::string::npos;
            const int next = ::openat(current, path.substr(start, end - start).c_str(),
                                      (last ? flags : O_PATH) | O_DIRECTORY | O_CLOEXEC);
            ::close(current);
            current = next;
        }
        start = end + 1;
    }
    return current;
}

bool writeFile(const std::string& path, const std::string& data, std::time_t mtime,
               std::optional<mode_t> mode) {
    return putFile(path, data, mtime, mode, O_TRUNC);
}

// O_EXCL makes a name already taken, even by a dangling link, a failure instead of an overwrite.
bool createFile(const std::string& path, const std::string& data, std::time_t mtime, mode_t mode) {
    return putFile(path, data, mtime, mode, O_EXCL);
}

std::string readFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENAMETOOLONG) {
        // Deeper than one call takes: from its folder, opened a level at a time.
        const int folder = openLongFolder(parentOf(path));
        if (folder >= 0) {
            fd = ::openat(folder, lastComponent(path).c_str(), O_RDONLY | O_CLOEXEC);
            ::close(folder);
        }
    }
    if (fd < 0) {
        return "<missing>";
    }
    std::string content;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

bool writeFile(const QString& path, const QByteArray& data) {
    return writeFile(bytes(path), data.toStdString());
}

QByteArray readFile(const QString& path) {
    return QByteArray::fromStdString(readFile(bytes(path)));
}

// Looks at the name itself, so a dangling symbolic link exists.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool makeFolder(const std::string& path, mode_t mode) {
    return ::mkdir(path.c_str(), mode) == 0;
}

bool makeFolders(const std::string& path, mode_t mode) {
    int current = ::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t start = 0; current >= 0 && start < path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            const std::string name = path.substr(start, end - start);
            // A name already there is accepted here; if it isn't a folder, the O_DIRECTORY open
            // below fails and the result is false.
            if (::mkdirat(current, name.c_str(), mode) != 0 && errno != EEXIST) {
                ::close(current);
                return false;
            }
            const int next = ::openat(current, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(current);
            current = next;
        }
        start = end + 1;
    }
    const bool ok = current >= 0;
    if (ok) {
        ::close(current);
    }
    return ok;
}

bool makeLink(const std::string& target, const std::string& path) {
    return ::symlink(target.c_str(), path.c_str()) == 0;
}

bool setMtime(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

void removeTree(const std::string& path) {
    removeBelow(AT_FDCWD, path);
}

TestTree::TestTree(const QString& parent)
    : dir_((parent.isEmpty() ? QDir::tempPath() : parent) + QStringLiteral("/brelk-XXXXXX")) {
    // Removed here, by bytes.
    dir_.setAutoRemove(false);
    // If the folder couldn't be made, `root_` stays empty, and the destructor then removes
    // nothing.
    if (dir_.isValid()) {
        root_ = bytes(dir_.path());
    }
}

TestTree::~TestTree() {
    if (!root_.empty()) {
        removeTree(root_);
    }
}

// Makes the missing folders first. A second call for the same name fails, as createFile never
// overwrites.
bool TestTree::file(const std::string& relative, const std::string& data, std::time_t mtime,
                    mode_t mode) const {
    const std::string full = path(relative);
    return makeFolders(parentOf(full)) && createFile(full, data, mtime, mode);
}

std::string TestTree::folder(const std::string& relative) const {
    const std::string full = path(relative);
    makeFolders(full);
    return full;
}

} // namespace brelk::testing
