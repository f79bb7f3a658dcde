// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mount_table.h"

#include <array>

namespace brelk {

namespace {

// Turns mountinfo text into mount entries and sorts out the disks a user would look for.
// parseMountInfo cuts the text into lines, fields() cuts a line at its spaces, and unescaped()
// decodes the three fields that are kept. userDiskKind and diskName then judge a finished entry by
// its strings alone.
std::string unescaped(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is copied as it is. "\040" gives 0 * 64
        // + 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() &&
            field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// The views point into the caller's text and must not outlive it. Runs of spaces give no empty
// field.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = line.find(' ', start);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        if (stop > start) {
            parts.push_back(line.substr(start, stop - start));
        }
        start = stop + 1;
    }
    return parts;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
    std::vector<MountEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        const std::vector<std::string_view> parts = fields(text.substr(start, stop - start));
        // Moved on before the check below, or a skipped line would be read again without end.
        start = stop + 1;
        // Six fixed fields (0 to 5) come first and the optional ones may be absent, so "-" stands
        // at 6 at the earliest.
        std::size_t dash = 6;
        while (dash < parts.size() && parts[dash] != "-") {
            ++dash;
        }
        if (parts.size() < 7 || dash + 2 >= parts.size()) {
            continue;
        }
        // Unescaped only after the split, so that an escaped space does not divide a mount point.
        entries.push_back(
            {unescaped(parts[4]), unescaped(parts[dash + 1]), unescaped(parts[dash + 2])});
    }
    return entries;
}

std::optional<DiskKind> userDiskKind(const MountEntry& entry) {
    static constexpr std::array<std::string_view, 12> kNetwork = {
        "nfs",   "nfs4",  "cifs",        "smb3", "smbfs", "fuse.sshfs",
        "sshfs", "davfs", "fuse.davfs2", "afs",  "ceph",  "fuse.rclone"};
    // The type goes before the place: an nfs share mounted below /media is Network.
    for (const std::string_view type : kNetwork) {
        if (entry.fsType == type) {
            return DiskKind::Network;
        }
    }
    // Strictly below: /media/ann/STICK as udisks mounts it, /media/usb0 as usbmount does.
    for (const std::string_view root :
         {std::string_view("/media/"), std::string_view("/run/media/")}) {
        if (startsWith(entry.mountPoint, root) && entry.mountPoint.size() > root.size()) {
            return DiskKind::Removable;
        }
    }
    return std::nullopt;
}

std::string diskName(const MountEntry& entry) {
    const std::size_t slash = entry.mountPoint.find_last_of('/');
    // "/media/ann/STICK" gives "STICK"; a mount point that ends in a slash, such as "/", is given
    // whole.
    return slash == std::string::npos || slash + 1 == entry.mountPoint.size()
               ? entry.mountPoint
               : entry.mountPoint.substr(slash + 1);
}

} // namespace brelk
