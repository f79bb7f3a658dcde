// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace brelk {

// A folder the folder dialog offers to jump to.
struct Place {
    enum class Kind { Home, Pictures, Removable, Network };
    Kind kind = Kind::Home;
    std::string name; // in the user's language, or the disk's label
    std::string path; // the folder's bytes
};

// The user's home folder, their pictures folder (when it is one of its own), and each disk
// plugged in or network share mounted now, in the order the system mounted them.
std::vector<Place> userPlaces();

// Reads the mounts from `path` instead of /proc/self/mountinfo, so that tests can show disks; an
// empty path restores the system's.
void setMountTableForTests(std::string path);

} // namespace brelk
