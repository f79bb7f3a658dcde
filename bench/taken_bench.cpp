// SPDX-License-Identifier: GPL-3.0-or-later
// The sort by date taken, before it is wired into the sort command:
//   brelk_bench_taken make ROOT FILES BYTES [companions]
//     FILES JPEGs of about BYTES bytes in one folder below ROOT, each with an EXIF
//     DateTimeOriginal spread over 40 days and a modification date of other days; with
//     "companions", each also has an .xmp sidecar without a date, and every fourth holds no
//     date but its name does (IMG_YYYYMMDD_HHMMSS.jpg);
//   brelk_bench_taken damaged ROOT FILES
//     FILES damaged photos and videos of every format the date readers read (cut, bytes
//     flipped, sizes made huge, pieces copied), as the tests' fuzzing makes them;
//   brelk_bench_taken sort SRC DEST taken|modified|companions [copy|move]
//     lists every file below SRC (not timed), then copies (or moves) each into
//     DEST/year/month/day, the folder from the file's date taken (read by the sandboxed
//     readers) or from its listed modification date, as the sort command files a row;
//     "companions" by date taken, sidecars and twins with their photo; prints the wall time.
#include "commands/sort_run.h"
#include "core/destination_rules.h"
#include "core/results_list.h"
#include "platform/dates/local_dates.h"
#include "platform/desktop/locale_settings.h"
#include "platform/transfer/file_transfer.h"
#include "tests/support/media_mutations.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>

#include <exiv2/exiv2.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace brelk;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTemplateDate = "2023:11:14 12:00:00";

// A noisy picture, so that the JPEG keeps about `bytes` bytes, carrying kTemplateDate.
std::string templatePhoto(long bytes, const std::string& scratch) {
    int side = 64;
    QByteArray jpeg;
    for (;;) {
        QImage image(side, side, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < side; ++x) {
                line[x] = random.generate() | 0xff000000u;
            }
        }
        jpeg.clear();
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        if (jpeg.size() >= bytes || side > 4096) {
            break;
        }
        side += 8;
    }
    std::FILE* file = std::fopen(scratch.c_str(), "wb");
    if (file == nullptr) {
        return {};
    }
    std::fwrite(jpeg.constData(), 1, static_cast<std::size_t>(jpeg.size()), file);
    std::fclose(file);
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(scratch);
    image->readMetadata();
    image->exifData()["Exif.Image.Make"] = "Brelk bench";
    image->exifData()["Exif.Photo.DateTimeOriginal"] = kTemplateDate;
    image->writeMetadata();
    std::FILE* in = std::fopen(scratch.c_str(), "rb");
    std::string bytesRead;
    char chunk[65536];
    for (std::size_t n; in != nullptr && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
        bytesRead.append(chunk, n);
    }
    if (in != nullptr) {
        std::fclose(in);
    }
    ::unlink(scratch.c_str());
    return bytesRead;
}

// A small sidecar as photo editors write it, without a date of its own.
const char* const kSidecar =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/></rdf:RDF></x:xmpmeta>\n";

bool writeWhole(const std::string& path, const char* data, std::size_t size, std::time_t modified) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        std::fprintf(stderr, "brelk_bench_taken: can't write %s\n", path.c_str());
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    ::futimens(fd, times);
    ::close(fd);
    return true;
}

int make(const std::string& root, long files, long bytes, bool companions) {
    const std::string folder = root + "/photos";
    if (!ensureFolder(folder)) {
        std::fprintf(stderr, "brelk_bench_taken: can't make %s\n", folder.c_str());
        return 1;
    }
    std::string photo = templatePhoto(bytes, root + "/template.jpg");
    const std::size_t dateAt = photo.find(kTemplateDate);
    if (dateAt == std::string::npos) {
        std::fprintf(stderr, "brelk_bench_taken: the template photo has no date\n");
        return 1;
    }
    const std::time_t base = 1'700'000'000; // 2023-11-14
    for (long i = 0; i < files; ++i) {
        // Taken on day i % 40; modified a year later, on another of 40 days.
        const std::time_t taken = base + (i % 40) * 86400;
        std::tm when{};
        gmtime_r(&taken, &when);
        char date[32];
        std::strftime(date, sizeof date, "%Y:%m:%d %H:%M:%S", &when);
        char name[64];
        // A fourth dated by its name alone: the EXIF date spoilt, the name a phone's.
        const bool named = companions && i % 4 == 3;
        if (named) {
            photo.replace(dateAt, std::strlen(kTemplateDate), "0000:00:00 00:00:00");
            std::tm at = when;
            at.tm_hour = static_cast<int>(i / 3600 % 24);
            at.tm_min = static_cast<int>(i / 60 % 60);
            at.tm_sec = static_cast<int>(i % 60);
            std::strftime(name, sizeof name, "/IMG_%Y%m%d_%H%M%S.jpg", &at);
        } else {
            photo.replace(dateAt, std::strlen(kTemplateDate), date);
            std::snprintf(name, sizeof name, "/IMG_%05ld.jpg", i);
        }
        const std::string path = folder + name;
        const std::time_t modified = base + 365 * 86400 + ((i + 7) % 40) * 86400 + 3600 * 12;
        if (!writeWhole(path, photo.data(), photo.size(), modified)) {
            return 1;
        }
        if (companions && !writeWhole(path.substr(0, path.size() - 4) + ".xmp", kSidecar,
                                      std::strlen(kSidecar), modified)) {
            return 1;
        }
    }
    std::printf("bytes per file: %zu\n", photo.size());
    return 0;
}

// The sort's rows as the window runs them, without a window: year/month/day folders, copies.
class BenchHost : public SortHost {
public:
    BenchHost(SortRule rule, TransferMode mode, bool companions)
        : rule_(rule), mode_(mode), companions_(companions) {}
    void serviceEvents() override {}
    bool stopRequested() const override { return false; }
    void showProgress(int) override {}
    void showSource(const std::string&) override {}
    SortRule rule() const override { return rule_; }
    bool monthLevel() const override { return true; }
    bool dayLevel() const override { return true; }
    TransferMode mode() const override { return mode_; }
    bool skipIdentical() const override { return false; }
    bool companions() const override { return companions_; }
    TransferObserver* observer() override { return nullptr; }
    void reportFailure(const std::string& source, const Failure& failure) override {
        std::fprintf(stderr, "%s: %s\n", source.c_str(), failure.describe().c_str());
        ++failures;
    }

    long failures = 0;

private:
    SortRule rule_;
    TransferMode mode_;
    bool companions_;
};

int damaged(const std::string& root, long files) {
    const std::string folder = root + "/damaged";
    if (!ensureFolder(folder)) {
        std::fprintf(stderr, "brelk_bench_taken: can't make %s\n", folder.c_str());
        return 1;
    }
    static const char* const kNames[] = {".mp4", ".mov", ".mp4", ".heic", ".avi", ".png",
                                         ".jp2", ".jpg", ".jpg", ".tif",  ".mp4", ".avi"};
    const std::vector<std::string> made =
        testing::media::damagedMedia(static_cast<std::size_t>(files), 1961);
    for (std::size_t i = 0; i < made.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/damaged_%05zu%s", i, kNames[i % std::size(kNames)]);
        const std::string path = folder + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, made[i].data(), made[i].size()) ==
                                            static_cast<ssize_t>(made[i].size());
        if (fd >= 0) {
            ::close(fd);
        }
        if (!written) {
            std::fprintf(stderr, "brelk_bench_taken: can't write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int sort(const std::string& source, const std::string& destination, bool byDateTaken,
         bool companions, TransferMode mode) {
    const DateSettings dates = currentDateSettings();
    // The list as a search fills it: the path and the modification date's text.
    ResultsList list;
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
        if (entry.is_regular_file()) {
            paths.push_back(entry.path().string());
        }
    }
    list.setRowCount(static_cast<int>(paths.size()) + 1);
    LocalDates localDates;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        struct stat info {};
        ::stat(paths[i].c_str(), &info);
        const int row = static_cast<int>(i) + 1;
        list.setCell(ResultsList::Path, row, paths[i]);
        list.setCell(ResultsList::Modified, row,
                     formatDate(localDates.dateOf(info.st_mtim.tv_sec), dates));
    }

    const auto start = Clock::now();
    const std::string base = normaliseBase(destination);
    BenchHost host(byDateTaken ? SortRule::DateTaken : SortRule::ModificationDate, mode,
                   companions);
    const Result<SortSummary> sorted = runSortRows(list, list.rowCount(), base, dates, host);
    const long failures = sorted ? host.failures : 1;
    const long undated = sorted ? sorted.value().undated : 0;
    const long unreadable = sorted ? sorted.value().unreadable : 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("rows: %d\nundated: %ld\nunreadable: %ld\nfailures: %ld\nseconds: %.3f\n",
                list.rowCount() - 1, undated, unreadable, failures, seconds);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if ((argc == 5 || (argc == 6 && std::strcmp(argv[5], "companions") == 0)) &&
        std::strcmp(argv[1], "make") == 0) {
        return make(argv[2], std::atol(argv[3]), std::atol(argv[4]), argc == 6);
    }
    if (argc == 4 && std::strcmp(argv[1], "damaged") == 0) {
        return damaged(argv[2], std::atol(argv[3]));
    }
    const bool move = argc == 6 && std::strcmp(argv[5], "move") == 0;
    if ((argc == 5 || (argc == 6 && (move || std::strcmp(argv[5], "copy") == 0))) &&
        std::strcmp(argv[1], "sort") == 0 &&
        (std::strcmp(argv[4], "taken") == 0 || std::strcmp(argv[4], "modified") == 0 ||
         std::strcmp(argv[4], "companions") == 0)) {
        const bool companions = std::strcmp(argv[4], "companions") == 0;
        return sort(argv[2], argv[3], companions || std::strcmp(argv[4], "taken") == 0, companions,
                    move ? TransferMode::Move : TransferMode::Copy);
    }
    std::fprintf(stderr,
                 "usage: %s make ROOT FILES BYTES [companions]\n       %s damaged ROOT FILES\n"
                 "       %s sort SRC DEST taken|modified|companions [copy|move]\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}
