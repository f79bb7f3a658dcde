// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/media_mutations.h"

#include "tests/support/media_fixtures.h"

#include <random>

namespace brelk::testing::media {

namespace {

// Builds small photo and video files in memory and derives damaged ones from them by pseudo-random
// edits. mediaSeeds() assembles the samples from the fixture builders and the JPEG and nested-box
// helpers here; damagedMedia() copies one sample per result and damages it in a way chosen by its
// index. A single generator supplies the random choices in order, so a changed draw, or a sample
// added or moved, gives other files for the same seed.
std::string jpegWithExif(const std::string& tiff) {
    // The explicit length of 6 keeps both NULs; a plain literal would end at the first.
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    return std::string("\xff\xd8\xff\xe1", 4) +
           bigEndian16(static_cast<std::uint16_t>(payload.size() + 2)) + payload +
           std::string("\xff\xd9", 2);
}

std::string jpegWithXmp(const std::string& packet) {
    // 28 characters and the NUL that ends them make 29.
    const std::string payload = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + packet;
    // The length counts its own two bytes but not the marker: a 100-byte payload is stored as 102.
    // Past 65533 bytes the 16-bit field would wrap.
    return std::string("\xff\xd8\xff\xe1", 4) +
           bigEndian16(static_cast<std::uint16_t>(payload.size() + 2)) + payload +
           std::string("\xff\xd9", 2);
}

// A box inside itself, `depth` times: a walker that follows children without a bound loops.
std::string nestedBoxes(int depth) {
    std::string inner = box("mvhd", std::string(100, '\0'));
    for (int i = 0; i < depth; ++i) {
        // Built from the inside out: depth 2 gives a trak around a moov around the mvhd.
        inner = box(i % 2 == 0 ? "moov" : "trak", inner);
    }
    return box("ftyp", "isom" + bigEndian32(0) + "isom") + inner;
}

} // namespace

std::vector<std::string> mediaSeeds() {
    const std::uint64_t created = quickTimeSeconds(1'500'000'000);
    return {
        movie("isom", created),
        movie("qt  ", created, 1, 64),
        movieAfterWideMediaData(created),
        heicWithExif(tiffWithDate("2021:11:12 08:00:00", false)),
        aviWithDate("MON SEP 10 20:52:00 2012\n"),
        pngWith(pngChunk("eXIf", tiffWithDate("2017:06:30 10:00:00", false)) +
                pngChunk("tEXt", std::string("Creation Time\0", 14) + "Sat, 10 Sep 2012 20:52:00")),
        jp2WithXml(brokenXmp("exif:DateTimeOriginal", "2009-12-24T18:00:00")),
        jpegWithExif(tiffWithDate("2006:10:24 23:59:59", false)),
        jpegWithXmp(brokenXmp("xmp:CreateDate", "2013-04-05T06:07:08")),
        tiffWithDate("2012:09:10 20:52:00", true),
        nestedBoxes(200),
        aviNestedLists(40),
        aviWithCreationDate("2012-09-10"),
        webpWithExif(tiffWithDate("2018:08:08 08:08:08", false)),
        pngWith(pngChunk("zTXt",
                         std::string("Creation Time\0\0", 15) + storedZlib("2012-09-10T20:52:00"))),
        pngWith(pngChunk("iTXt", std::string("Creation Time\0\x01\0en\0\0", 20) +
                                     storedZlib("Sat, 10 Sep 2012 20:52:00"))),
        taggedMovie(created, "2019-07-15T01:30:00+0900", "Apple"),
        taggedMovie(created, {}, {},
                    userText("\251day", "2019-07-15T01:30:00+09:00") + box("CNCV", "CanonAVC0004")),
        matroskaWithDate(585'000'000'000'000'000),
        matroskaWithDate(585'000'000'000'000'000, true),
        mtsWithDate(2019, 7, 15, 1, 30),
    };
}

std::vector<std::string> damagedMedia(std::size_t count, std::uint64_t seed) {
    const std::vector<std::string> seeds = mediaSeeds();
    std::mt19937_64 random(seed);
    // Gives 0 to bound - 1, and 0 without a draw for a bound of 0, where the remainder would be
    // undefined. Standard distributions may differ between libraries; this doesn't.
    const auto below = [&](std::size_t bound) {
        return bound == 0 ? std::size_t{0}
                          : static_cast<std::size_t>(random() % static_cast<std::uint64_t>(bound));
    };
    static constexpr std::uint32_t kSizes[] = {0, 1, 7, 8, 9, 16, 0x7fffffff, 0xffffffff, 0x800000};
    std::vector<std::string> damaged;
    damaged.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string file = seeds[i % seeds.size()];
        // With 21 seeds, files 0 to 20 are cut, 21 to 41 flipped, and so on; 84 files pair each
        // seed with each damage once.
        switch ((i / seeds.size()) % 4) {
        case 0: // cut short
            file.resize(below(file.size()));
            break;
        case 1: // a few bytes flipped
            for (std::size_t flips = 1 + below(8); flips > 0 && !file.empty(); --flips) {
                // The right side is evaluated first, so the new byte is drawn before its position.
                file[below(file.size())] = static_cast<char>(random() & 0xff);
            }
            break;
        case 2: { // a size field: big or little endian, huge, tiny or zero
            if (file.size() < 4) {
                break;
            }
            const std::uint32_t size = kSizes[below(std::size(kSizes))];
            const std::string field = random() % 2 == 0 ? bigEndian32(size) : littleEndian32(size);
            // The last start is size - 4, so the field fits and the length stays.
            file.replace(below(file.size() - 3), 4, field);
            break;
        }
        default: { // a piece of itself copied over another place
            if (file.size() < 16) {
                break;
            }
            const std::size_t from = below(file.size() - 8);
            // At least 8 bytes, ending before the file's last byte: of 16 bytes, from 7 leaves a
            // length of just 8.
            const std::size_t length = 8 + below(file.size() - from - 8);
            const std::string piece = file.substr(from, length);
            const std::size_t to = below(file.size());
            // Inserting moves the rest back, so the file grows and nothing is overwritten.
            file.insert(to, piece);
            break;
        }
        }
        damaged.push_back(std::move(file));
    }
    return damaged;
}

} // namespace brelk::testing::media
