// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace brelk {

// The cores this process may run on, at least 1: a process kept to a few (taskset, a
// container's cpuset) gains nothing from a thread or process per core of the machine, and its
// workers would take turns. The calling thread's mask, which threads it starts inherit.
std::size_t usableCores();

} // namespace brelk
