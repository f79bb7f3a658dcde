// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace brelk {

// How many files the program may hold open for its own work, beyond its usual few. The first
// call raises the process's soft limit on open files to its hard one (at most 65,536), as a
// program handling many files may; it changes the limit for the whole process, once. Under a
// low limit (512 or less) it is half of what was free at that call, after a share for the rest
// of the program: at least one.
std::size_t openFileBudget();

// How many more descriptors the process may open now: its limit on open files (raised first, as
// openFileBudget() raises it) less the descriptors it holds.
std::size_t descriptorsFree();

// How many folders a walk may hold open at once: what the process may still open, less a share
// left to the rest of the program (its window, its journal, a file being read), at most
// `wanted` and at least one. A walk that keeps to it does not take the last descriptors.
std::size_t folderDescriptorBudget(std::size_t wanted);

// Grows the process's table of descriptors, once, to hold `kReservedDescriptors` (or as many as
// the limit allows). The kernel grows it by doubling, and in a process with threads each growth
// waits for every CPU to pass a quiescent point: 10 to 35 ms in a virtual machine, which a sort
// holding a group's temporaries open met four times. Called before any thread starts, the growth
// costs nothing; called later, it costs one wait instead of several.
inline constexpr std::size_t kReservedDescriptors = 4096;
void reserveDescriptorTable();

} // namespace brelk
