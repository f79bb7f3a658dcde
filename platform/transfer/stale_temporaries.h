// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hidden temporaries of disks without O_TMPFILE carry the name of the process that made
// them, so that a later sort into their folder can tell a dead process's (killed, or cut off by
// a power cut or an unplugged stick) from a live one's and remove only the dead one's:
//
//   .brelk-<machine>-<boot>-<pid namespace>-<pid>-<start>-<random>.part
//
// machine: the first 12 hex digits of /etc/machine-id; boot: the first 12 of the kernel's boot
// id; the pid namespace's inode; the process id; the process's start time in clock ticks since
// boot (field 22 of /proc/PID/stat), so that a pid used again by a later process is not taken
// for the owner. A part that can't be read is written as zeros and means "unknown".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace brelk {

// Whose a temporary is.
struct TemporaryOwner {
    std::string machine; // 12 hex digits, or 12 zeros when unknown
    std::string boot;    // 12 hex digits, or 12 zeros when unknown
    std::uint64_t pidNamespace = 0;
    pid_t pid = 0;
    std::uint64_t start = 0;
};

// The owner this process writes into its temporaries' names.
TemporaryOwner currentTemporaryOwner();
// Process `pid` of this machine, boot and pid namespace as an owner, if it is running.
std::optional<TemporaryOwner> runningTemporaryOwner(pid_t pid);

// The name of a temporary of `owner`; `random` tells apart the temporaries of one owner.
std::string temporaryName(const TemporaryOwner& owner, const std::string& random);
// The owner a temporary's name gives; none for a name of another form (another program's, or
// the unowned ".brelk-XXXXXX.part" of earlier versions).
std::optional<TemporaryOwner> ownerOfTemporary(const std::string& name);

// Whether the temporary `name` was surely left by a process that has ended: one of this
// machine and an earlier boot, or one of this boot and pid namespace whose pid is free or now
// holds a process started at another time. Another machine's, another pid namespace's, an
// unowned one's and a live process's never are.
bool isStaleTemporary(const std::string& name);

// Removes the stale temporaries in the folder `folderFd` (a descriptor of it, O_PATH will do):
// regular files only, never a link or a folder under such a name. Returns how many went.
std::size_t removeStaleTemporaries(int folderFd);

} // namespace brelk
