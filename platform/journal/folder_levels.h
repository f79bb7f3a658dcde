// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/journal/sort_journal.h"
#include "platform/posix/file_descriptor.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace brelk {

// The levels of folders as the journal records them (JournalLevel), each level once: walked
// from "/" one level at a time relative to the one above, so that a path of any length works,
// and from the deepest level the last folder shared, so that a tree listed folder after folder
// costs a few calls per new folder, and a folder given before none.
class FolderLevels {
public:
    // The levels of the absolute folder path `folder` not given before; none past a level that
    // can't be looked up.
    std::vector<JournalLevel> newLevels(const std::string& folder);

private:
    struct Open {
        std::string path;
        FileDescriptor fd;
    };
    std::vector<Open> chain_;               // the last folder's levels, "/" first
    std::unordered_set<std::string> known_; // the levels given, and so every folder walked whole
};

} // namespace brelk
