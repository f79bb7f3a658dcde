// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/kept_folder.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace brelk {

// Creates a folder with every missing level, following links: the path is one the user gave.
Status ensureFolder(const std::string& path);

// A destination folder as DestinationFolders::open would come to it, making nothing: for a
// preview of a sort.
struct FoundFolder {
    // The deepest level that is there: the folder itself when it exists, else the level the
    // first missing one would be made in (on the disk the folder would be on).
    FileDescriptor deepest;
    bool exists = false;
    std::string firstMissing; // the path of the first level a sort would make
};
// The folder `relative` below `base` looked up as open() would enter it, or the reason open()
// would fail: a file or a link standing where a level should be, "." or "..", no access.
Result<FoundFolder> findDestination(const std::string& base, const std::string& relative);

// Makes and opens the destination folders of a sort: the base folder as the user gave it (a
// link there is followed: the user chose it), and every level below it made and entered one
// at a time relative to the level above, never through a link, so that a link someone planted
// in a shared destination can't send files elsewhere. The folders opened last (up to
// kKeptFolders, fewer under a low limit on open files, every level of them) stay open: rows in list
// order jump between day folders, and on a NAS each jump would cost four round trips (make, look
// up, open, stat). Someone may rename or remove a kept folder meanwhile: after checkAgain(), each
// kept folder is looked up by its path once when next handed out, and opened afresh (made if need
// be) if the path leads elsewhere now.
class DestinationFolders {
public:
    static constexpr std::size_t kKeptFolders = 256;

    // A level below the base that open() made (it was not there), for an undo to remove again.
    struct MadeFolder {
        std::string path;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    // The open folder `relative` below `base` ("2026/Октябрь/" below "/home/me/Sort/"), made if
    // missing, or the reason it can't be: a link among the levels below the base fails. Valid
    // until the next call.
    Result<KeptFolder> open(const std::string& base, const std::string& relative);
    // Closes every folder kept open, so that the next call looks them up again (one may have
    // been removed meanwhile).
    void forget();
    // Each kept folder is checked against its path when next handed out: once per group of
    // files, one look-up per folder, not one per file.
    void checkAgain() { ++epoch_; }
    // The levels made since the last call, in the order made (a level before those below it).
    std::vector<MadeFolder> takeMade() { return std::exchange(made_, {}); }

private:
    struct Level {
        FileDescriptor fd;
        KeptFolder identity;
        std::uint64_t used = 0;    // when it was last handed out or passed through
        std::uint64_t checked = 0; // the epoch in which it was last found at its path
    };
    // Opens the base, or keeps it if it is still at its path.
    Status openBase(const std::string& base);
    // The level kept as `key` if it is still at its path, else null (it and the levels below it
    // are then forgotten).
    Level* keptLevel(const std::string& key);
    // Keeps `fd` as the level `key` ("2026/Октябрь/"), closing the least recently used level
    // when there are too many.
    Level& keep(const std::string& key, FileDescriptor fd, const KeptFolder& identity);

    std::string base_;
    Level baseLevel_;
    std::map<std::string, Level> levels_;
    std::uint64_t clock_ = 0;
    std::uint64_t epoch_ = 1;
    std::vector<MadeFolder> made_;
};

} // namespace brelk
