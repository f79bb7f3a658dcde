#include "platform/dates/date_taken.h"

#include "core/metadata_date.h"
#include "platform/dates/local_dates.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/open_folder.h"

#include <exiv2/exiv2.hpp>
#include <exiv2/quicktimevideo.hpp>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace brelk {

namespace {

// Seconds from 1904-01-01, where QuickTime counts from, to 1970-01-01.
constexpr std::int64_t kQuickTimeToUnix = 2'082'844'800;

std::mutex xmpMutex;

void lockXmp(void* mutex, bool lock) {
    if (lock) {
        static_cast<std::mutex*>(mutex)->lock();
    } else {
        static_cast<std::mutex*>(mutex)->unlock();
    }
}

// Exiv2's settings are process-wide. Its own warnings about odd files would go to stderr: a
// damaged file simply has no date here. BMFF is off by default (HEIC, AVIF, CR3). The XMP
// toolkit is only safe on several threads when it is given a lock before its first use.
void setUpExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::enableBMFF(true);
        Exiv2::XmpParser::initialize(lockXmp, &xmpMutex);
    });
}

// O_NONBLOCK: a FIFO in the list must not hang the sort. A path too long for one call is
// opened from its folder.
int openForReading(const std::string& path) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = ::open(path.c_str(), kFlags);
    if (fd >= 0 || errno != ENAMETOOLONG) {
        return fd;
    }
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return -1;
    }
    const FileDescriptor folder(openFolder(path.substr(0, slash + 1), O_PATH));
    if (folder.get() < 0) {
        return -1;
    }
    return ::openat(folder.get(), path.c_str() + slash + 1, kFlags);
}

// A file that starts with an ISO "ftyp" box is a video unless its major brand is one of the
// still images Exiv2 reads as BMFF. With BMFF on, Exiv2 takes every other "ftyp" file (MP4,
// M4V, 3GP, ...) for an image too and finds no date in it; only "qt  " is left to its
// QuickTime reader.
bool isIsoVideo(const std::array<char, 12>& head) {
    if (std::memcmp(head.data() + 4, "ftyp", 4) != 0) {
        return false;
    }
    static constexpr std::string_view kStillBrands[] = {"heic", "heix", "heim", "heis",
                                                        "hevc", "hevx", "mif1", "msf1",
                                                        "avif", "avis", "crx ", "jxl "};
    const std::string_view brand(head.data() + 8, 4);
    for (std::string_view still : kStillBrands) {
        if (brand == still) {
            return false;
        }
    }
    return true;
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

std::optional<std::uint64_t> unsignedValue(const Exiv2::XmpData& xmp, std::string_view key) {
    const Exiv2::Xmpdatum* found = findXmp(xmp, key);
    if (found == nullptr) {
        return std::nullopt;
    }
    const std::string text = found->toString();
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Seconds since 1904 (UTC) of the movie header. Exiv2 0.27 reads a version 1 header, whose
// times have 64 bits, as if it had 32: "DateUTC" then holds the creation time's upper half (0
// until 2040) and "ModificationDate" its lower half.
std::optional<std::uint64_t> movieCreationTime(const Exiv2::XmpData& xmp) {
    const std::optional<std::uint64_t> date = unsignedValue(xmp, "Xmp.video.DateUTC");
    if (!date) {
        return std::nullopt;
    }
    if (unsignedValue(xmp, "Xmp.video.MovieHeaderVersion") == 1u && *date <= 1) {
        const std::optional<std::uint64_t> low = unsignedValue(xmp, "Xmp.video.ModificationDate");
        if (!low || *low > 0xFFFF'FFFFu) {
            return std::nullopt;
        }
        return *date << 32 | *low;
    }
    return date;
}

// Exiv2 0.27 reads a movie header cut short by the end of the file without noticing, and takes
// what its buffer held before for the missing bytes: a plausible, wrong date. So a date counts
// only when the "moov" box, which holds the header, lies whole in the file.
bool movieBoxIsWhole(int fd, off_t fileSize) {
    const auto size = static_cast<std::uint64_t>(fileSize);
    std::uint64_t at = 0;
    for (int boxes = 0; boxes < 10'000 && at + 8 <= size; ++boxes) {
        unsigned char header[16];
        if (::pread(fd, header, 16, static_cast<off_t>(at)) < 8) {
            return false;
        }
        std::uint64_t length = std::uint64_t{header[0]} << 24 | std::uint64_t{header[1]} << 16 |
                               std::uint64_t{header[2]} << 8 | header[3];
        if (length == 1) { // a 64-bit size follows the type
            if (at + 16 > size) {
                return false;
            }
            length = 0;
            for (int i = 8; i < 16; ++i) {
                length = length << 8 | header[i];
            }
        } else if (length == 0) { // up to the end of the file
            length = size - at;
        }
        if (length < 8 || length > size - at) {
            return false;
        }
        if (std::memcmp(header + 4, "moov", 4) == 0) {
            return true;
        }
        at += length;
    }
    return false;
}

class ExivDateTakenReader final : public DateTakenReader {
public:
    ExivDateTakenReader() {
        setUpExiv2();
        struct stat info {};
        procFds_ = ::stat("/proc/self/fd", &info) == 0;
    }

    std::optional<CivilDate> dateTaken(const std::string& path) override {
        try {
            return read(path);
        } catch (const std::exception&) {
            return std::nullopt; // Exiv2::Error and allocation failures on damaged files alike
        } catch (...) {
            return std::nullopt; // nothing from a damaged file may end the sort
        }
    }

private:
    std::optional<CivilDate> read(const std::string& path) {
        const FileDescriptor fd(openForReading(path));
        struct stat info {};
        if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return std::nullopt;
        }
        std::array<char, 12> head{};
        if (::pread(fd.get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) {
            return std::nullopt; // too short for any photo or video
        }
        // Exiv2 opens by name: through /proc it opens this very file, not what took its place.
        const std::string name =
            procFds_ ? "/proc/self/fd/" + std::to_string(fd.get()) : std::string(path);
        if (isIsoVideo(head)) {
            Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(name));
            // Deprecated in 0.27 for want of a maintainer, yet the only reader of a movie header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            Exiv2::Image::AutoPtr video = Exiv2::newQTimeInstance(io, false);
#pragma GCC diagnostic pop
            if (video.get() != nullptr) {
                video->readMetadata();
                if (std::optional<CivilDate> date = movieDate(*video, fd.get(), info.st_size)) {
                    return date;
                }
            }
        }
        // Photos, HEIF and CR3 (BMFF), and older QuickTime files that start without "ftyp".
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(name);
        if (image.get() == nullptr) {
            return std::nullopt;
        }
        image->readMetadata();
        if (std::optional<CivilDate> date = photoDate(*image)) {
            return date;
        }
        return movieDate(*image, fd.get(), info.st_size);
    }

    static std::optional<CivilDate> photoDate(const Exiv2::Image& image) {
        static const Exiv2::ExifKey kExifKeys[] = {Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"),
                                                   Exiv2::ExifKey("Exif.Photo.DateTimeDigitized")};
        const Exiv2::ExifData& exif = image.exifData();
        for (const Exiv2::ExifKey& key : kExifKeys) {
            const auto found = exif.findKey(key);
            if (found != exif.end()) {
                if (std::optional<CivilDate> date = parseMetadataDate(found->toString())) {
                    return date;
                }
            }
        }
        const Exiv2::XmpData& xmp = image.xmpData();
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

    std::optional<CivilDate> movieDate(const Exiv2::Image& image, int fd, off_t size) {
        const std::optional<std::uint64_t> created = movieCreationTime(image.xmpData());
        // Before 1970 (zero among them): a clock never set, or a writer that counted from
        // another start; no video is that old. Far beyond any calendar: a damaged header.
        if (!created || *created < static_cast<std::uint64_t>(kQuickTimeToUnix) ||
            *created > (std::uint64_t{1} << 40) || !movieBoxIsWhole(fd, size)) {
            return std::nullopt;
        }
        const CivilDate date =
            localDates_.dateOf(static_cast<std::int64_t>(*created) - kQuickTimeToUnix);
        return isValidDate(date) ? std::optional<CivilDate>(date) : std::nullopt;
    }

    LocalDates localDates_;
    bool procFds_ = false;
};

} // namespace

std::unique_ptr<DateTakenReader> makeExivDateTakenReader() {
    return std::make_unique<ExivDateTakenReader>();
}

} // namespace brelk
