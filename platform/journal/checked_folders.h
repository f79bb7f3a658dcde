// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"
#include "platform/journal/sort_journal.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/kept_folder.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brelk {

// The folders an undo writes in and removes from, each reached from "/" a level at a time
// relative to the level above, never through a link that the sort's path did not go through,
// and each level the journal recorded the very folder it was during the sort (device and
// inode). A path of any length works. Folders stay open until release(), so that a file handed
// on by a path below an open folder (pathOf) can't be sent elsewhere meanwhile.
class CheckedFolders {
public:
    enum class Missing {
        Fail, // a level that is gone fails as NotFound
        Make, // made anew, on the disk of the level above (never under a mount point)
        Plan  // as Make, but nothing made: whether it could be
    };

    explicit CheckedFolders(const std::vector<JournalLevel>& levels);

    // The open folder at the absolute `path`, which must be on `device` (the disk the file the
    // undo is after was on; 0: not known), or why not: FolderReplaced (a level is now a link, a
    // file or another folder), DiskNotPresent (the disk is not plugged in or mounted elsewhere),
    // NotFound, or the system's reason. With Missing::Plan a folder that would be made is
    // "found" with fd -1.
    Result<KeptFolder> open(const std::string& path, std::uint64_t device, Missing missing);
    // A path that leads to `name` in the open folder `folder` through the folder's descriptor,
    // valid until release(): for code that takes paths.
    static std::string pathOf(const KeptFolder& folder, const std::string& name);

    // How many folders are open: the caller releases them from time to time.
    std::size_t openCount() const { return folders_.size(); }
    void release() { folders_.clear(); }

private:
    struct Level {
        FileDescriptor fd; // O_PATH for a level passed through; readable once handed out
        bool readable = false;
        bool made = false;
        struct stat info {};
        KeptFolder kept{}; // once readable: its identity, asked once
    };
    // The level `path` under the open level `above`, checked, made if asked.
    Result<Level*> step(Level& above, const std::string& path, Missing missing);
    Result<Level*> root();
    Failure replacedOrAbsent(const std::string& path, const struct stat& now,
                             const JournalLevel& recorded) const;

    std::map<std::string, JournalLevel> recorded_;
    std::map<std::string, Level> folders_;
};

// Whether a file system of device `device` is mounted now.
bool deviceMounted(std::uint64_t device);

} // namespace brelk
