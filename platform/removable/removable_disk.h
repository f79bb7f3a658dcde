// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brelk {

// Why a disk was not found or not ejected.
enum class EjectProblem {
    NotRemovable,  // udisks2 knows no removable drive that holds the path
    NoService,     // no udisks2 answers on the bus (or there is no bus)
    Busy,          // a program still has a file or folder open on it
    NotAuthorised, // the system's policy refused it
    NoAnswer,      // udisks2 did not answer in time
    Failed,        // anything else udisks2 said
};

struct EjectFailure {
    EjectProblem problem = EjectProblem::Failed;
    std::string path;                 // what was asked about: a source, or the device
    std::vector<std::string> holders; // Busy: the programs, as "name (pid)", a bounded few
    std::string detail;               // Failed: udisks2's own message
};

// A file system that udisks2 knows and the drive it is on.
struct RemovableDisk {
    std::string block;  // the block device's object on the bus
    std::string drive;  // its drive's object ("/" for none)
    std::string device; // e.g. /dev/sdb1
    std::uint64_t deviceNumber = 0;
    std::uint64_t filesystemDevice = 0; // st_dev of the files on it (FUSE gives its own)
    bool removable = false;
    bool canPowerOff = false;
    bool ejectable = false;
};

// How long each call may take. The unmount writes what is still cached, which on a slow card
// takes a while; the look-up is a question udisks2 answers at once.
struct EjectTimeouts {
    int lookupMs = 5000;
    int unmountMs = 60000;
    int powerOffMs = 30000;
};

struct DiskFound {
    std::optional<RemovableDisk> disk; // found and removable
    EjectFailure failure;              // otherwise
};

struct Ejected {
    bool done = false;
    bool poweredOff = false; // false: unmounted only, the drive can't be switched off
    std::string device;
    EjectFailure failure; // when not done
};

// The removable disk that holds `path` (any path on it): the block whose device number is the
// path's st_dev, or whose mount point is the path's (FUSE file systems).
DiskFound findRemovableDisk(const std::string& path, const EjectTimeouts& timeouts = {});

// Unmounts every mounted file system of the disk's drive, then powers the drive off (or
// ejects its medium). A disk that is busy names the programs holding it.
Ejected ejectDisk(const RemovableDisk& disk, const EjectTimeouts& timeouts = {});

// Both, for the window's one call after a sort.
Ejected ejectDiskOf(const std::string& path, const EjectTimeouts& timeouts = {});

// The removable disks that hold any of the paths (a sort's sources), each ejected once, in the
// paths' order. A path on a fixed disk is passed by when another is on a removable one; when
// none is, or udisks2 can't be asked, the one outcome is that failure.
std::vector<Ejected> ejectDisksOf(const std::vector<std::string>& paths,
                                  const EjectTimeouts& timeouts = {});

} // namespace brelk
