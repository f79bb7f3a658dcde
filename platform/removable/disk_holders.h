// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brelk {

// The programs that have a file or their working folder on the file system whose st_dev is
// `device`, as "name (pid)", from /proc/*/fd and /proc/*/cwd. Bounded: at most `limit` names,
// and a fixed number of processes and descriptors looked at; those not readable are passed by.
std::vector<std::string> diskHolders(std::uint64_t device, std::size_t limit = 8);

} // namespace brelk
