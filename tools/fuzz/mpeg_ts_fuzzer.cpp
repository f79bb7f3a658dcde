// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer on the MPEG transport stream date reader alone, built by tools/fuzz/run.sh.
#include "core/media/mpeg_ts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brelk::MemoryBytes bytes(std::span(data, size));
    brelk::mpegTsDate(bytes);
    return 0;
}
