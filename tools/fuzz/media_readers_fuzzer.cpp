// SPDX-License-Identifier: GPL-3.0-or-later
// A coverage-guided fuzzer (libFuzzer) of the container readers the date reader runs: every
// reader on every input. Built with clang by tools/fuzz/run.sh, never by the project's build.
#include "core/media/iso_boxes.h"
#include "core/media/png_chunks.h"
#include "core/media/riff_chunks.h"
#include "core/media/text_date.h"
#include "core/media/xmp_packet.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brelk::MemoryBytes bytes(std::span(data, size));
    brelk::movieCreationTime(bytes);
    brelk::heifExifItem(bytes);
    if (const auto text = brelk::riffDateText(bytes)) {
        brelk::parseTextDate(*text);
    }
    const brelk::PngDates png = brelk::pngDates(bytes);
    if (png.creationTime) {
        brelk::parseTextDate(*png.creationTime);
    }
    if (const auto packet = brelk::findXmpPacket(bytes)) {
        brelk::xmpPacketDate(*packet);
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    brelk::xmpPacketDate(text);
    brelk::parseTextDate(text);
    return 0;
}
