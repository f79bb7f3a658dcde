// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/worker/date_taken.h"

#include "core/media/ebml_elements.h"
#include "core/media/iso_boxes.h"
#include "core/media/movie_tags.h"
#include "core/media/mpeg_ts.h"
#include "core/media/png_chunks.h"
#include "core/media/riff_chunks.h"
#include "core/media/text_date.h"
#include "core/media/xmp_packet.h"
#include "core/metadata_date.h"
#include "platform/dates/worker/bounded_inflate.h"
#include "platform/dates/worker/descriptor_io.h"
#include "platform/dates/worker/sandbox.h"

#include <exiv2/exiv2.hpp>
// After exiv2.hpp, which they need.
#include <exiv2/matroskavideo.hpp>
#include <exiv2/quicktimevideo.hpp>
#include <exiv2/riffvideo.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace brelk {

namespace {

// A date found, with its local time of day where the source gives one.
struct Stamp {
    Stamp(const CivilDate& day, std::optional<int> seconds = std::nullopt) // a date alone too
        : date(day), secondsOfDay(seconds) {}
    CivilDate date;
    std::optional<int> secondsOfDay;
};

// A metadata date-time text's date and, where it has one, its time of day.
std::optional<Stamp> metadataStamp(std::string_view text) {
    const std::optional<CivilDate> date = parseMetadataDate(text);
    return date ? std::optional<Stamp>(Stamp(*date, parseMetadataTime(text))) : std::nullopt;
}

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

std::optional<Stamp> exifDate(const Exiv2::ExifData& exif) {
    static const Exiv2::ExifKey kKeys[] = {Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"),
                                           Exiv2::ExifKey("Exif.Image.DateTimeOriginal"),
                                           Exiv2::ExifKey("Exif.Photo.DateTimeDigitized")};
    for (const Exiv2::ExifKey& key : kKeys) {
        const auto found = exif.findKey(key);
        if (found != exif.end()) {
            if (std::optional<Stamp> date = metadataStamp(found->toString())) {
                return date;
            }
        }
    }
    return std::nullopt;
}

std::optional<Stamp> xmpDate(const Exiv2::XmpData& xmp) {
    for (std::string_view key :
         {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
        if (const Exiv2::Xmpdatum* found = findXmp(xmp, key)) {
            if (std::optional<Stamp> date = metadataStamp(found->toString())) {
                return date;
            }
        }
    }
    return std::nullopt;
}

// TIFF-structured Exif found inside a container, decoded by Exiv2's TIFF reader. Some writers
// put JPEG's "Exif\0\0" header before it, where it doesn't belong.
std::optional<Stamp> exifBlobDate(const std::vector<std::uint8_t>& blob) {
    static constexpr std::uint8_t kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    const std::size_t skip =
        blob.size() > sizeof kHeader && std::equal(kHeader, kHeader + 6, blob.begin()) ? 6 : 0;
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, blob.data() + skip,
                              static_cast<std::uint32_t>(blob.size() - skip));
    return exifDate(exif);
}

// Exiv2's video readers (RIFF, QuickTime, Matroska, ASF) crash and spin on damaged files, and
// Exiv2 takes files for videos by looser signs than ours: what it would read as one it never
// reads here.
bool exiv2ReadsAsVideo(int type) {
    constexpr int kAsf = 24; // Exiv2::ImageType::asf, whose header doesn't build on its own
    return type == Exiv2::ImageType::riff || type == Exiv2::ImageType::qtime ||
           type == Exiv2::ImageType::mkv || type == kAsf;
}

// Exiv2 maps a TIFF (DNG, most raws) whole, which a file past the reader's memory limit can't
// be: a larger file is shown to it as its first part only, where cameras and scanners write
// their directories. What lies beyond is left out, as past the end of a cut file.
constexpr off_t kExiv2Window = off_t{256} << 20;

// The image Exiv2 read, or nothing for a format it doesn't know or reads as a video; `sidecar`:
// it is an XMP sidecar. Throws on a damaged file.
Exiv2::Image::AutoPtr readWithExiv2(int fd, off_t size, bool& sidecar) {
    Exiv2::BasicIo::AutoPtr io(new DescriptorIo(fd, std::min(size, kExiv2Window)));
    if (io->open() != 0) {
        return Exiv2::Image::AutoPtr();
    }
    const int type = Exiv2::ImageFactory::getType(*io);
    if (exiv2ReadsAsVideo(type)) {
        return Exiv2::Image::AutoPtr();
    }
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    if (image.get() != nullptr) {
        image->readMetadata();
    }
    sidecar = type == Exiv2::ImageType::xmp;
    return image;
}

enum class Container { Movie, StillIso, Riff, Png, Matroska, MpegTs, Other };

// A transport stream's sync byte at the start of three packets in a row (of 188 bytes, or of
// 192 with a time stamp first): one "G" alone starts a GIF as well.
bool isMpegTs(std::span<const std::uint8_t> head, ByteSource& bytes) {
    for (const std::uint64_t sync : {0, 4}) {
        const std::uint64_t stride = 188 + sync;
        std::uint8_t next = 0;
        std::uint8_t third = 0;
        if (head[sync] == 0x47 && bytes.read(sync + stride, {&next, 1}) && next == 0x47 &&
            bytes.read(sync + 2 * stride, {&third, 1}) && third == 0x47) {
            return true;
        }
    }
    return false;
}

Container containerOf(std::span<const std::uint8_t> head, ByteSource& bytes) {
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
    if (std::memcmp(head.data(), "\x1a\x45\xdf\xa3", 4) == 0) {
        return Container::Matroska;
    }
    return isMpegTs(head, bytes) ? Container::MpegTs : Container::Other;
}

// Whether a date-time text ends with the offset of its zone ("+09:00", "-0400"): a zone named
// "Z" says UTC, not where the file was made.
bool hasOffset(std::string_view text) {
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    const std::size_t sign = text.find_last_of("+-");
    if (sign == std::string_view::npos || sign < 16) {
        return false; // a sign within the date itself
    }
    const std::string_view offset = text.substr(sign + 1);
    const bool digits = std::all_of(offset.begin(), offset.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == ':';
    });
    return digits && offset.size() >= 2 && offset.size() <= 5;
}

// Makes whose cameras write their own clock into the movie header, where the format asks for
// UTC. ExifTool's QuickTime notes say as much ("many digital cameras store local time instead,
// presumably because they don't know the time zone"); phones (Apple, Samsung, Google) write UTC.
constexpr std::array<std::string_view, 5> kLocalClockMakes = {"canon", "nikon", "gopro",
                                                              "panasonic", "kodak"};

bool writesLocalClock(std::string_view make) {
    std::string lower;
    for (const char c : make) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return std::any_of(
        kLocalClockMakes.begin(), kLocalClockMakes.end(),
        [&](std::string_view known) { return lower.find(known) != std::string::npos; });
}

// Seconds since 1904, where QuickTime counts from, as seconds since 1970; nothing for a clock
// never set (before 1970, zero among them) or a damaged header (beyond any calendar).
std::optional<std::int64_t> unixSeconds(std::uint64_t quickTime) {
    if (quickTime < static_cast<std::uint64_t>(kQuickTimeToUnix) ||
        quickTime > (std::uint64_t{1} << 40)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(quickTime) - kQuickTimeToUnix;
}

std::optional<CivilDate> valid(const CivilDate& date) {
    return isValidDate(date) ? std::optional<CivilDate>(date) : std::nullopt;
}

// One file as its sources see it: Exiv2 reads it at most once, when a source first asks.
struct Reading {
    Reading(int descriptor, off_t fileSize, LocalDates& dates)
        : fd(descriptor), size(fileSize), bytes(descriptor, static_cast<std::uint64_t>(fileSize)),
          localDates(dates) {}

    int fd;
    off_t size;
    DescriptorBytes bytes;
    Container container = Container::Other;
    LocalDates& localDates;
    bool exiv2Read = false;
    Exiv2::Image::AutoPtr image;
    std::string xmpPacket; // as Exiv2 held it, when its toolkit rejected it
    // An XMP sidecar: Exiv2 copies its dates into Exif fields as it reads it, but they are XMP's.
    bool sidecar = false;

    Exiv2::Image* exiv2() {
        if (!exiv2Read) {
            exiv2Read = true;
            // Videos and RIFF files are never given to Exiv2: its readers of them crash and hang.
            if (container == Container::Movie || container == Container::Riff ||
                container == Container::Matroska || container == Container::MpegTs) {
                return nullptr;
            }
            image = readWithExiv2(fd, size, sidecar);
            if (image.get() != nullptr) {
                xmpPacket = image->xmpPacket();
            }
        }
        return image.get();
    }
    // The date of an instant, where this machine is, by the zone's rules at that instant.
    std::optional<Stamp> localDateOf(std::int64_t unixSeconds) {
        const std::optional<CivilDate> date = valid(localDates.dateOf(unixSeconds));
        if (!date) {
            return std::nullopt;
        }
        return Stamp(*date, secondsOfDayOf(localDates.localSeconds(unixSeconds)));
    }
};

std::optional<Stamp> fromExif(Reading& file) {
    Exiv2::Image* image = file.exiv2();
    return image != nullptr ? exifDate(image->exifData()) : std::nullopt;
}

std::optional<Stamp> fromXmp(Reading& file) {
    Exiv2::Image* image = file.exiv2();
    return image != nullptr ? xmpDate(image->xmpData()) : std::nullopt;
}

// IPTC's DateCreated: the day the picture was taken, as the photographer's software wrote it.
std::optional<Stamp> fromIptc(Reading& file) {
    Exiv2::Image* image = file.exiv2();
    if (image == nullptr) {
        return std::nullopt;
    }
    const Exiv2::IptcData& iptc = image->iptcData();
    const auto found = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.DateCreated"));
    return found != iptc.end() ? parseMetadataDate(found->toString()) : std::nullopt;
}

// The GPS receiver's date and time: UTC, so the local date where this machine is, as a video's.
std::optional<Stamp> fromGps(Reading& file) {
    Exiv2::Image* image = file.exiv2();
    if (image == nullptr) {
        return std::nullopt;
    }
    const Exiv2::ExifData& exif = image->exifData();
    const auto day = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSDateStamp"));
    const auto time = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSTimeStamp"));
    if (day == exif.end() || time == exif.end() || time->count() != 3) {
        return std::nullopt;
    }
    const std::optional<CivilDate> date = parseMetadataDate(day->toString());
    if (!date) {
        return std::nullopt;
    }
    double seconds = 0;
    for (long i = 0; i < 3; ++i) {
        const Exiv2::Rational part = time->toRational(i);
        if (part.second <= 0 || part.first < 0) {
            return std::nullopt;
        }
        seconds = seconds * 60 + static_cast<double>(part.first) / part.second;
    }
    if (!std::isfinite(seconds) || seconds >= 86400) {
        return std::nullopt;
    }
    return file.localDateOf(daysFromCivil(*date) * 86400 + static_cast<std::int64_t>(seconds));
}

// The Exif a container holds where Exiv2 doesn't look: a HEIF/AVIF image's Exif item, a PNG's
// eXIf chunk, a WebP's EXIF chunk.
std::optional<Stamp> fromContainerExif(Reading& file) {
    std::optional<std::vector<std::uint8_t>> blob;
    if (file.container == Container::StillIso) {
        blob = heifExifItem(file.bytes);
    } else if (file.container == Container::Png) {
        blob = pngDates(file.bytes).exif;
    } else if (file.container == Container::Riff) {
        blob = riffDates(file.bytes).exif;
    }
    return blob ? exifBlobDate(*blob) : std::nullopt;
}

// A date as text a container holds: a PNG's "Creation Time" (plain or deflated), an AVI's IDIT,
// then its INFO list's ICRD.
std::optional<Stamp> fromContainerText(Reading& file) {
    constexpr std::size_t kMaxInflated = 1024;
    if (file.container == Container::Png) {
        const PngDates png = pngDates(file.bytes);
        if (png.creationTime) {
            return parseTextDate(*png.creationTime);
        }
        if (png.deflatedCreationTime) {
            const std::optional<std::string> text =
                inflateBounded(*png.deflatedCreationTime, kMaxInflated);
            return text ? parseTextDate(*text) : std::nullopt;
        }
    } else if (file.container == Container::Riff) {
        const RiffDates riff = riffDates(file.bytes);
        std::optional<CivilDate> date = riff.idit ? parseTextDate(*riff.idit) : std::nullopt;
        return date || !riff.icrd ? date : parseTextDate(*riff.icrd);
    }
    return std::nullopt;
}

// A movie's creation date with the offset of where it was taken: its local date there.
std::optional<Stamp> fromMovieZoned(Reading& file) {
    if (file.container != Container::Movie) {
        return std::nullopt;
    }
    const std::optional<std::string> text = movieTags(file.bytes).creationDate;
    return text && hasOffset(*text) ? metadataStamp(*text) : std::nullopt;
}

// The movie header's creation time: UTC, so the local date where this machine is at that
// instant; as written for a make whose cameras write their own clock there.
std::optional<Stamp> fromMovieHeader(Reading& file) {
    if (file.container != Container::Movie) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> created = movieCreationTime(file.bytes);
    const std::optional<std::int64_t> seconds = created ? unixSeconds(*created) : std::nullopt;
    if (!seconds) {
        return std::nullopt;
    }
    if (writesLocalClock(movieTags(file.bytes).make)) {
        const std::optional<CivilDate> date = valid(civilFromDays(*seconds / 86400));
        return date ? std::optional<Stamp>(Stamp(*date, secondsOfDayOf(*seconds))) : std::nullopt;
    }
    return file.localDateOf(*seconds);
}

// Matroska's and WebM's DateUTC, as a movie header's.
std::optional<Stamp> fromMatroska(Reading& file) {
    if (file.container != Container::Matroska) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> seconds = matroskaDateUtc(file.bytes);
    return seconds && *seconds > 0 ? file.localDateOf(*seconds) : std::nullopt;
}

// An AVCHD camera's clock in its H.264 stream, as written.
std::optional<Stamp> fromMpegTs(Reading& file) {
    return file.container == Container::MpegTs ? mpegTsDate(file.bytes) : std::nullopt;
}

// The XMP packet read as text: the one Exiv2 held, or the first one in the file.
std::optional<Stamp> fromXmpText(Reading& file) {
    file.exiv2();
    if (file.xmpPacket.empty()) {
        file.xmpPacket = findXmpPacket(file.bytes).value_or(std::string());
    }
    return xmpPacketDate(file.xmpPacket);
}

struct SourceRow {
    std::string_view name;
    std::optional<Stamp> (*find)(Reading&);
    TakenFrom (*from)(const Reading&); // what the date found is said to come from
};

TakenFrom exif(const Reading& file) {
    return file.sidecar ? TakenFrom::Xmp : TakenFrom::Exif;
}
TakenFrom xmp(const Reading&) {
    return TakenFrom::Xmp;
}
TakenFrom video(const Reading&) {
    return TakenFrom::Video;
}
// PNG's text is the format's own date field, as EXIF is a photo's; an AVI's is a video's.
TakenFrom containerText(const Reading& file) {
    return file.container == Container::Riff ? TakenFrom::Video : TakenFrom::Exif;
}

// The order of the sources of a date taken; the first that gives a valid date wins. The same
// table stands in docs/architecture.md ("Where a date taken comes from").
constexpr SourceRow kSources[] = {
    {"Exif DateTimeOriginal, DateTimeDigitized", fromExif, exif},
    {"XMP (the toolkit)", fromXmp, xmp},
    {"IPTC DateCreated", fromIptc, exif},
    {"GPS date and time", fromGps, exif},
    {"Exif in the container", fromContainerExif, exif},
    {"Date text in the container", fromContainerText, containerText},
    {"Movie creation date with its zone", fromMovieZoned, video},
    {"Movie header", fromMovieHeader, video},
    {"Matroska DateUTC", fromMatroska, video},
    {"AVCHD stream date", fromMpegTs, video},
    {"XMP packet as text", fromXmpText, xmp},
};

} // namespace

std::vector<std::string_view> dateTakenSourceOrder() {
    std::vector<std::string_view> names;
    for (const SourceRow& row : kSources) {
        names.push_back(row.name);
    }
    return names;
}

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
    Reading file(fd, info.st_size, localDates_);
    std::uint8_t head[16] = {};
    if (!file.bytes.read(0, std::span(head, 12))) {
        return TakenDate::none(); // too short for any photo or video
    }
    file.container = containerOf(head, file.bytes);
    bool damaged = false;
    for (const SourceRow& source : kSources) {
        try {
            const std::optional<Stamp> found = source.find(file);
            if (found && isValidDate(found->date)) {
                return TakenDate::of(found->date, source.from(file), found->secondsOfDay);
            }
        } catch (...) {
            damaged = true; // Exiv2::Error and allocation failures on damaged files alike
        }
    }
    return damaged ? TakenDate::unreadable() : TakenDate::none();
}

} // namespace brelk
