// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer on the movie tags reader alone (keys, items, user data), built by tools/fuzz/run.sh.
#include "core/media/movie_tags.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brelk::MemoryBytes bytes(std::span(data, size));
    brelk::movieTags(bytes);
    return 0;
}
