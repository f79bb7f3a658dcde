// SPDX-License-Identifier: GPL-3.0-or-later
// A coverage-guided fuzzer (libFuzzer) of the container readers the date reader runs: every
// reader on every input, and the bounded inflate of compressed text. Built with clang by
// tools/fuzz/run.sh, never by the project's build.
#include "core/media/ebml_elements.h"
#include "core/media/iso_boxes.h"
#include "core/media/movie_tags.h"
#include "core/media/mpeg_ts.h"
#include "core/media/png_chunks.h"
#include "core/media/riff_chunks.h"
#include "core/media/text_date.h"
#include "core/media/xmp_packet.h"
#include "platform/dates/worker/bounded_inflate.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brelk::MemoryBytes bytes(std::span(data, size));
    brelk::movieCreationTime(bytes);
    brelk::heifExifItem(bytes);
    brelk::movieTags(bytes);
    brelk::matroskaDateUtc(bytes);
    brelk::mpegTsDate(bytes);
    const brelk::RiffDates riff = brelk::riffDates(bytes);
    for (const auto& text : {riff.idit, riff.icrd}) {
        if (text) {
            brelk::parseTextDate(*text);
        }
    }
    const brelk::PngDates png = brelk::pngDates(bytes);
    if (png.creationTime) {
        brelk::parseTextDate(*png.creationTime);
    }
    if (png.deflatedCreationTime) {
        if (const auto text = brelk::inflateBounded(*png.deflatedCreationTime, 1024)) {
            brelk::parseTextDate(*text);
        }
    }
    // Deflated text is found only where a PNG's chunk holds it: the input as a stream, too.
    brelk::inflateBounded(std::span(data, size), 1024);
    if (const auto packet = brelk::findXmpPacket(bytes)) {
        brelk::xmpPacketDate(*packet);
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    brelk::xmpPacketDate(text);
    brelk::parseTextDate(text);
    return 0;
}
