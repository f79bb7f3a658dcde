// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace brelk {

struct SandboxLimits {
    std::uint64_t memoryBytes = 1ull << 30;
};

// What lockDownDateReader could not do, for one line on stderr: empty when all holds.
struct SandboxGaps {
    std::string seccomp; // why no syscall filter is in force
};

// Locks this process down for reading untrusted files it is handed: no core dumps, no file
// written, few descriptors, bounded memory (not under AddressSanitizer, whose shadow needs
// terabytes of address space), no new privileges, and a syscall filter that lets it read the
// descriptors it holds or is given and answer on them, and nothing else: no open, no status by
// path, no network, no exec, no fork, no signal to another process, no timer and no change of
// its limits. Denied calls fail with EPERM.
SandboxGaps lockDownDateReader(const SandboxLimits& limits);

// fstat() as the filter allows it: glibc's fstat() asks by an empty path, which it refuses.
// 0, or -1 with errno set.
int statusOfHeld(int fd, struct stat& info);

} // namespace brelk
