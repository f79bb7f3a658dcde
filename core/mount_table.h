// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brelk {

// One line of /proc/self/mountinfo: where a file system is mounted, its type and its source.
struct MountEntry {
    std::string mountPoint;
    std::string fsType;
    std::string source;
};

// The entries of a mountinfo text, the kernel's octal escapes ("\040" for a space) undone;
// lines that are not whole are left out.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// A disk a user jumps to: one plugged in (mounted by the desktop below /media or /run/media), or
// a network share.
enum class DiskKind { Removable, Network };
std::optional<DiskKind> userDiskKind(const MountEntry& entry);

// What a desktop names such a disk after: the last level of its mount point, the disk's label.
std::string diskName(const MountEntry& entry);

} // namespace brelk
