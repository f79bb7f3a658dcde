// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <sys/stat.h>

namespace brelk {

// The creation time of a file: its birth time, or its last write where the file system gives
// no birth time or gives zero for it (some report 1970-01-01).
std::int64_t creationTime(const struct statx& info);

} // namespace brelk
