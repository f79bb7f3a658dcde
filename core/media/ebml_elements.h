// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/media/byte_source.h"

#include <cstdint>
#include <optional>

namespace brelk {

// The "DateUTC" of a Matroska or WebM file's segment info: when it was made, as seconds since
// 1970 UTC. EBML elements are walked from the file's header into the first segment and its info,
// each checked to lie inside its parent, at most a few thousand; an element of unknown size (a
// live stream's cluster) ends the walk. Nothing when there is no such date.
std::optional<std::int64_t> matroskaDateUtc(ByteSource& source);

} // namespace brelk
