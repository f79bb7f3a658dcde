// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/worker/date_taken.h"

#include "core/media/iso_boxes.h"
#include "core/media/png_chunks.h"
#include "core/media/riff_chunks.h"
#include "core/media/text_date.h"
#include "core/media/xmp_packet.h"
#include "core/metadata_date.h"
#include "platform/dates/worker/descriptor_io.h"
#include "platform/dates/worker/sandbox.h"

#include <exiv2/exiv2.hpp>
// After exiv2.hpp, which they need.
#include <exiv2/matroskavideo.hpp>
#include <exiv2/quicktimevideo.hpp>
#include <exiv2/riffvideo.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace brelk {

namespace {

// Seconds from 1904-01-01, where QuickTime counts from, to 1970-01-01.
constexpr std::int64_t kQuickTimeToUnix = 2'082'844'800;

// The file's bytes for our own readers.
class DescriptorBytes final : public ByteSource {
public:
    DescriptorBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> into) override {
        std::size_t done = 0;
        while (done < into.size()) {
            const ssize_t got = ::pread(fd_, into.data() + done, into.size() - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
};

// Exiv2's settings are process-wide. Its own warnings about odd files would go to stderr: a
// damaged file simply has no date here. BMFF is off by default (HEIC, AVIF, CR3).
void setUpExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::enableBMFF(true);
        Exiv2::XmpParser::initialize();
    });
}

// By the key's text: an Exiv2::XmpKey of a namespace Exiv2 doesn't know would throw.
const Exiv2::Xmpdatum* findXmp(const Exiv2::XmpData& xmp, std::string_view key) {
    for (const Exiv2::Xmpdatum& datum : xmp) {
        if (datum.key() == key) {
            return &datum;
        }
    }
    return nullptr;
}

std::optional<CivilDate> exifDate(const Exiv2::ExifData& exif) {
    static const Exiv2::ExifKey kKeys[] = {Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"),
                                           Exiv2::ExifKey("Exif.Image.DateTimeOriginal"),
                                           Exiv2::ExifKey("Exif.Photo.DateTimeDigitized")};
    for (const Exiv2::ExifKey& key : kKeys) {
        const auto found = exif.findKey(key);
        if (found != exif.end()) {
            if (std::optional<CivilDate> date = parseMetadataDate(found->toString())) {
                return date;
            }
        }
    }
    return std::nullopt;
}

std::optional<CivilDate> xmpDate(const Exiv2::XmpData& xmp) {
    for (std::string_view key :
         {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
        if (const Exiv2::Xmpdatum* found = findXmp(xmp, key)) {
            if (std::optional<CivilDate> date = parseMetadataDate(found->toString())) {
                return date;
            }
        }
    }
    return std::nullopt;
}

// TIFF-structured Exif found inside a container, decoded by Exiv2's TIFF reader. Some writers
// put JPEG's "Exif\0\0" header before it, where it doesn't belong.
std::optional<CivilDate> exifBlobDate(const std::vector<std::uint8_t>& blob) {
    static constexpr std::uint8_t kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    const std::size_t skip =
        blob.size() > sizeof kHeader && std::equal(kHeader, kHeader + 6, blob.begin()) ? 6 : 0;
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, blob.data() + skip,
                              static_cast<std::uint32_t>(blob.size() - skip));
    return exifDate(exif);
}

// What Exiv2 reads of a photo: its Exif and XMP; the XMP packet as it stood when the toolkit
// rejected it. Throws on a damaged file; nothing, not even a packet, for a format it doesn't know.
struct ExivFinding {
    std::optional<CivilDate> date;
    TakenFrom from = TakenFrom::Exif; // where `date` was found
    std::string xmpPacket;
};

// Exiv2's video readers (RIFF, QuickTime, Matroska, ASF) crash and spin on damaged files, and
// Exiv2 takes files for videos by looser signs than ours: what it would read as one it never
// reads here.
bool exiv2ReadsAsVideo(int type) {
    constexpr int kAsf = 24; // Exiv2::ImageType::asf, whose header doesn't build on its own
    return type == Exiv2::ImageType::riff || type == Exiv2::ImageType::qtime ||
           type == Exiv2::ImageType::mkv || type == kAsf;
}

ExivFinding readWithExiv2(int fd, off_t size) {
    Exiv2::BasicIo::AutoPtr io(new DescriptorIo(fd, size));
    if (io->open() != 0) {
        return {};
    }
    const int type = Exiv2::ImageFactory::getType(*io);
    if (exiv2ReadsAsVideo(type)) {
        return {};
    }
    // A sidecar's XMP is copied into Exif fields as it is read: its dates are still XMP's.
    const TakenFrom exifFrom = type == Exiv2::ImageType::xmp ? TakenFrom::Xmp : TakenFrom::Exif;
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    if (image.get() == nullptr) {
        return {};
    }
    image->readMetadata();
    if (std::optional<CivilDate> date = exifDate(image->exifData())) {
        return {date, exifFrom, {}};
    }
    if (std::optional<CivilDate> date = xmpDate(image->xmpData())) {
        return {date, TakenFrom::Xmp, {}};
    }
    return {std::nullopt, TakenFrom::Exif, image->xmpPacket()};
}

enum class Container { Movie, StillIso, Riff, Png, Other };

Container containerOf(std::span<const std::uint8_t> head) {
    if (looksLikeIsoMedia(head)) {
        const std::string_view brand = isoMajorBrand(head);
        return !brand.empty() && isStillImageBrand(brand) ? Container::StillIso : Container::Movie;
    }
    if (std::memcmp(head.data(), "RIFF", 4) == 0) {
        return Container::Riff;
    }
    if (std::memcmp(head.data(), "\x89PNG", 4) == 0) {
        return Container::Png;
    }
    return Container::Other;
}

} // namespace

DateTakenReader::DateTakenReader() {
    setUpExiv2();
}

TakenDate DateTakenReader::read(int fd) {
    struct stat info {};
    if (statusOfHeld(fd, info) != 0) {
        return TakenDate::unreadable();
    }
    if (!S_ISREG(info.st_mode)) {
        return TakenDate::none();
    }
    DescriptorBytes bytes(fd, static_cast<std::uint64_t>(info.st_size));
    std::uint8_t head[16] = {};
    if (!bytes.read(0, std::span(head, 12))) {
        return TakenDate::none(); // too short for any photo or video
    }
    const Container container = containerOf(head);
    bool damaged = false;
    std::string packet;
    const auto found = [](const std::optional<CivilDate>& date) {
        return date && isValidDate(*date);
    };
    // Videos and RIFF files are never given to Exiv2: its readers of them crash and hang.
    if (container != Container::Movie && container != Container::Riff) {
        try {
            ExivFinding finding = readWithExiv2(fd, info.st_size);
            if (found(finding.date)) {
                return TakenDate::of(*finding.date, finding.from);
            }
            packet = std::move(finding.xmpPacket);
        } catch (...) {
            damaged = true; // Exiv2::Error and allocation failures on damaged files alike
        }
    }
    std::optional<CivilDate> date;
    // PNG's text and RIFF's IDIT are the formats' own date fields, as EXIF is a photo's.
    const TakenFrom from = container == Container::Movie || container == Container::Riff
                               ? TakenFrom::Video
                               : TakenFrom::Exif;
    try {
        if (container == Container::StillIso) {
            if (const auto tiff = heifExifItem(bytes)) {
                date = exifBlobDate(*tiff);
            }
        } else if (container == Container::Png) {
            const PngDates png = pngDates(bytes);
            date = png.exif ? exifBlobDate(*png.exif) : std::nullopt;
            if (!found(date) && png.creationTime) {
                date = parseTextDate(*png.creationTime);
            }
        } else if (container == Container::Riff) {
            if (const std::optional<std::string> text = riffDateText(bytes)) {
                date = parseTextDate(*text);
            }
        } else if (container == Container::Movie) {
            date = movieDate(bytes);
        }
    } catch (...) {
        damaged = true;
    }
    if (found(date)) {
        return TakenDate::of(*date, from);
    }
    if (packet.empty()) {
        packet = findXmpPacket(bytes).value_or(std::string());
    }
    if (const std::optional<CivilDate> xmp = xmpPacketDate(packet); found(xmp)) {
        return TakenDate::of(*xmp, TakenFrom::Xmp);
    }
    return damaged ? TakenDate::unreadable() : TakenDate::none();
}

std::optional<CivilDate> DateTakenReader::movieDate(ByteSource& bytes) {
    const std::optional<std::uint64_t> created = movieCreationTime(bytes);
    // Before 1970 (zero among them): a clock never set, or a writer that counted from another
    // start; no video is that old. Far beyond any calendar: a damaged header.
    if (!created || *created < static_cast<std::uint64_t>(kQuickTimeToUnix) ||
        *created > (std::uint64_t{1} << 40)) {
        return std::nullopt;
    }
    const CivilDate date =
        localDates_.dateOf(static_cast<std::int64_t>(*created) - kQuickTimeToUnix);
    return isValidDate(date) ? std::optional<CivilDate>(date) : std::nullopt;
}

} // namespace brelk
