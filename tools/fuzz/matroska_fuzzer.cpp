// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer on the Matroska (EBML) date reader alone, built by tools/fuzz/run.sh.
#include "core/media/ebml_elements.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brelk::MemoryBytes bytes(std::span(data, size));
    brelk::matroskaDateUtc(bytes);
    return 0;
}
