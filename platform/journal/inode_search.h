// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brelk {

// The path of the file with this device and inode at most `depth` folder levels below `base`
// (a sort's destination: year, month, day), links not followed; none when there is none. A
// move within one disk keeps the inode: after a crash that cut the journal short, this finds
// where such a file went.
std::optional<std::string> findByInode(const std::string& base, std::uint64_t device,
                                       std::uint64_t inode, int depth = 3);

} // namespace brelk
