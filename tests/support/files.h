// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files for tests that make their fixtures by hand, by path bytes (names need not be UTF-8 and
// paths may pass the system's limit for one call): written and read whole, folders made and
// removed, times set. Plus TestTree, a fresh folder of a case's own that goes with it.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/types.h>

namespace brelk::testing {

// A path as the file system takes it: the bytes QFile gives a name.
std::string bytes(const QString& path);

std::string lastComponent(const std::string& path);
std::string parentOf(const std::string& path);

// Opens a folder however long its path, one component at a time when the path is too long for
// a single call. `flags` are added to O_DIRECTORY | O_CLOEXEC.
int openLongFolder(const std::string& path, int flags = O_RDONLY);

// Writes `data` to `path`, replacing what was there, and, unless 0, gives it the modification
// (and access) time `mtime`. With a mode it gets exactly that mode; without, a new file is made
// 0644 less the umask and an existing one keeps its own (a FAT card refuses chmod). False if
// any of it failed.
bool writeFile(const std::string& path, const std::string& data, std::time_t mtime = 0,
               std::optional<mode_t> mode = std::nullopt);
// A new file only, of exactly `mode`: false when the name is taken, so that a case never
// writes over something it did not expect there.
bool createFile(const std::string& path, const std::string& data, std::time_t mtime = 0,
                mode_t mode = 0644);

// The bytes of `path`, or "<missing>" when it can't be opened.
std::string readFile(const std::string& path);

// The same by a path as Qt holds it, for fixtures that Qt makes or reads (images, movies).
bool writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);

// Whether the name is there (a dangling link is).
bool exists(const std::string& path);

// One new folder: false when it is already there or its parent is missing.
bool makeFolder(const std::string& path, mode_t mode = 0755);
// A folder and every missing level above it, however long the path; true if it was there.
bool makeFolders(const std::string& path, mode_t mode = 0755);

// A symbolic link at `path` to `target`.
bool makeLink(const std::string& target, const std::string& path);

// Sets the modification and access times (of a link's target).
bool setMtime(const std::string& path, std::time_t seconds);

// Removes a tree whatever its names, its depth and its locked folders (opened up first, which
// their owner may do, root or not). Mounts below it must be taken down before.
void removeTree(const std::string& path);

// A fresh folder below `parent` (the temporary folder by default) for one case, removed with
// everything in it at the end, whatever the names (QTemporaryDir, going by text, leaves names
// that are not UTF-8). Relative paths are below it.
class TestTree {
public:
    explicit TestTree(const QString& parent = {});
    ~TestTree();
    TestTree(const TestTree&) = delete;
    TestTree& operator=(const TestTree&) = delete;

    bool isValid() const { return dir_.isValid(); }
    const std::string& root() const { return root_; }
    // The root as text, as the windows show it.
    QString rootText() const { return dir_.path(); }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    // A new file with the levels above it.
    bool file(const std::string& relative, const std::string& data = {}, std::time_t mtime = 0,
              mode_t mode = 0644) const;
    // Makes the folder and the levels above it; returns its path.
    std::string folder(const std::string& relative) const;
    std::string read(const std::string& relative) const { return readFile(path(relative)); }
    bool exists(const std::string& relative) const { return testing::exists(path(relative)); }

private:
    QTemporaryDir dir_;
    std::string root_;
};

} // namespace brelk::testing
