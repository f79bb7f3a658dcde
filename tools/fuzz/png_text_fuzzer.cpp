// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer on a PNG's chunks and its compressed text inflated within bounds, built by
// tools/fuzz/run.sh.
#include "core/media/png_chunks.h"
#include "core/media/text_date.h"
#include "platform/dates/worker/bounded_inflate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brelk::MemoryBytes bytes(std::span(data, size));
    const brelk::PngDates png = brelk::pngDates(bytes);
    if (png.deflatedCreationTime) {
        if (const auto text = brelk::inflateBounded(*png.deflatedCreationTime, 1024)) {
            brelk::parseTextDate(*text);
        }
    }
    return 0;
}
