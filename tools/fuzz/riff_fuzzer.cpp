// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer on the RIFF reader alone (AVI dates, WebP Exif), built by tools/fuzz/run.sh.
#include "core/media/riff_chunks.h"
#include "core/media/text_date.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brelk::MemoryBytes bytes(std::span(data, size));
    const brelk::RiffDates riff = brelk::riffDates(bytes);
    for (const auto& text : {riff.idit, riff.icrd}) {
        if (text) {
            brelk::parseTextDate(*text);
        }
    }
    return 0;
}
