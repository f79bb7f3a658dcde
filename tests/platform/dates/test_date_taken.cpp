// SPDX-License-Identifier: GPL-3.0-or-later
// The date taken, read from photos written by Qt and tagged through Exiv2, and from movie
// headers written here box by box.
#include "platform/dates/date_readers.h"
#include "platform/dates/worker/date_taken.h"
#include "tests/support/files.h"
#include "tests/support/media_fixtures.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace brelk;
using brelk::testing::readFile;
using brelk::testing::writeFile;
namespace media = brelk::testing::media;

namespace {

// The conversion goes by length and not by terminator, so zero bytes inside a fixture survive the
// trip in both directions. Box headers and TIFF data are full of them.
QByteArray bytes(const std::string& made) {
    return QByteArray::fromStdString(made);
}
std::string text(const QByteArray& bytes) {
    return bytes.toStdString();
}

// The time is pinned to UTC, so the TZ that initTestCase sets doesn't shift it. The movie rows
// rely on this when they place an instant one second before or exactly at Berlin's midnight.
QDateTime utc(int year, int month, int day, int hour, int minute, int second) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// The shared fixtures (tests/support/media_fixtures.h), as QByteArray for the tables.
quint64 quickTimeSeconds(const QDateTime& utc) {
    return media::quickTimeSeconds(utc.toSecsSinceEpoch());
}
QByteArray box(const char* type, const QByteArray& payload) {
    return bytes(media::box(type, text(payload)));
}
QByteArray bigEndian32(quint32 value) {
    return bytes(media::bigEndian32(value));
}
QByteArray littleEndian32(quint32 value) {
    return bytes(media::littleEndian32(value));
}
QByteArray movie(const char* brand, quint64 created, int version = 0, int mediaBytes = 0) {
    return bytes(media::movie(brand, created, version, mediaBytes));
}
QByteArray movieAfterWideMediaData(quint64 created) {
    return bytes(media::movieAfterWideMediaData(created));
}
QByteArray tiffWithDate(const char* date, bool inIfd0) {
    return bytes(media::tiffWithDate(date, inIfd0));
}
QByteArray heicWithExif(const QByteArray& tiff) {
    return bytes(media::heicWithExif(text(tiff)));
}
QByteArray aviWithDate(const QByteArray& idit) {
    return bytes(media::aviWithDate(text(idit)));
}
QByteArray pngChunk(const char* type, const QByteArray& data) {
    return bytes(media::pngChunk(type, text(data)));
}
QByteArray pngWith(const QByteArray& chunks) {
    return bytes(media::pngWith(text(chunks)));
}
QByteArray brokenXmp(const char* property, const char* date) {
    return bytes(media::brokenXmp(property, date));
}
QByteArray jp2WithXml(const QByteArray& packet) {
    return bytes(media::jp2WithXml(text(packet)));
}
QByteArray taggedMovie(const QDateTime& created, const char* creationDate, const char* make,
                       const QByteArray& userData = {}) {
    return bytes(media::taggedMovie(quickTimeSeconds(created), creationDate, make, text(userData)));
}
QByteArray riff(const std::string& body) {
    return bytes("RIFF" + media::littleEndian32(static_cast<std::uint32_t>(body.size())) + body);
}
// A text as PNG's compressed chunks hold it: a zlib stream (qCompress() puts its length first).
QByteArray deflated(const QByteArray& text) {
    return qCompress(text).mid(4);
}
// Matroska counts nanoseconds from 2001-01-01 UTC.
std::int64_t matroskaTime(const QDateTime& utc) {
    return (utc.toSecsSinceEpoch() - 978'307'200) * 1'000'000'000;
}

} // namespace

class TestDateTaken : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsTheFile_data();
    void readsTheFile();
    void notAPlainFile_data();
    void notAPlainFile();
    void longPath();
    void damagedFilesSayNothing();
    void oneClockForPhotosAndVideos_data();
    void oneClockForPhotosAndVideos();
    void tiffLargerThanTheReadersMemory();
    void sourcesInTheDocumentedOrder();
    void manyFilesAtOnce();
    void saysWhereTheDateWasFound_data();
    void saysWhereTheDateWasFound();

private:
    // A JPEG written by Qt, then given the EXIF and XMP fields through Exiv2.
    QByteArray photo(const std::map<std::string, std::string>& exif,
                     const std::map<std::string, std::string>& xmp = {},
                     const std::map<std::string, std::string>& iptc = {});
    // A JPEG with an APP1 "Exif" segment of the given TIFF bytes right after its start.
    QByteArray withExifSegment(const QByteArray& tiff);
    // A JPEG with an APPn segment of the given payload right after its start.
    QByteArray withSegment(char marker, const QByteArray& payload);

    // Through the sandboxed readers, as the sort reads.
    TakenDate readDate(const std::string& path);

    // Shared by all tests and declared before readers_, so it is destroyed after them and the
    // readers are gone before their files are removed.
    QTemporaryDir dir_;
    // One set of readers serves all the table rows, so a row that costs a reader must not spoil
    // the rows after it.
    DateReaders readers_;
    // Raised by readDate for each file. Rows often reuse the same path, so the key is what tells
    // one request from the next.
    std::uint64_t key_ = 0;
    // The undated JPEG that photo and withSegment start from. It is set once in initTestCase and
    // only read afterwards.
    QByteArray plainPhoto_;
    int made_ = 0;
};

void TestDateTaken::initTestCase() {
    QVERIFY(dir_.isValid());
    // The fixtures are written with Exiv2.
    Exiv2::XmpParser::initialize();
    // Movie times are UTC; their dates are Berlin's, by the rules of their own season.
    qputenv("TZ", "Europe/Berlin");
    // The C library picks up the changed TZ here; setting the environment variable alone doesn't
    // promise that local time conversions follow it.
    tzset();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir_.filePath("plain.jpg");
    QVERIFY(image.save(path, "JPG"));
    plainPhoto_ = readFile(path);
    // withSegment splices its segment in after the first two bytes, which is right only if those
    // are the JPEG start marker.
    QVERIFY(plainPhoto_.startsWith("\xff\xd8"));
}

QByteArray TestDateTaken::photo(const std::map<std::string, std::string>& exif,
                                const std::map<std::string, std::string>& xmp,
                                const std::map<std::string, std::string>& iptc) {
    const QString path = dir_.filePath(QStringLiteral("made%1.jpg").arg(++made_));
    if (!writeFile(path, plainPhoto_)) {
        return {};
    }
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    for (const auto& [key, value] : exif) {
        image->exifData()[key] = value;
    }
    for (const auto& [key, value] : xmp) {
        image->xmpData()[key] = value;
    }
    for (const auto& [key, value] : iptc) {
        image->iptcData()[key] = value;
    }
    image->writeMetadata();
    return readFile(path);
}

// The explicit length of 6 keeps both zero bytes of the identifier; without it the array would end
// after "Exif".
QByteArray TestDateTaken::withExifSegment(const QByteArray& tiff) {
    return withSegment('\xe1', QByteArray("Exif\0\0", 6) + tiff);
}

QByteArray TestDateTaken::withSegment(char marker, const QByteArray& payload) {
    // A segment is 0xff, the marker, a two-byte big-endian length and the payload. The length
    // counts its own two bytes but not the marker. For the EXIF block cut short, the payload is 6
    // + 10 + 8 = 24 bytes, so the length is 26 and is written as 00 1a. Payloads must stay within
    // 65533 bytes, or the length no longer fits in two bytes.
    QByteArray segment = QByteArray(1, '\xff') + marker;
    segment += static_cast<char>((payload.size() + 2) >> 8);
    segment += static_cast<char>((payload.size() + 2) & 0xff);
    // The new segment goes between the start marker and everything that followed it, so readers
    // meet it before the segments Qt wrote.
    return plainPhoto_.left(2) + segment + payload + plainPhoto_.mid(2);
}

void TestDateTaken::readsTheFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QDate>("expected"); // invalid: no date
    const QDate none;
    const std::string original = "Exif.Photo.DateTimeOriginal";
    const std::string digitized = "Exif.Photo.DateTimeDigitized";

    // EXIF: the camera's clock, taken as written even a second before midnight.
    QTest::newRow("EXIF DateTimeOriginal")
        << "a.jpg" << photo({{original, "2006:10:24 23:59:59"}}) << QDate(2006, 10, 24);
    QTest::newRow("EXIF CreateDate alone")
        << "a.jpg" << photo({{digitized, "2011:02:03 00:00:00"}}) << QDate(2011, 2, 3);
    QTest::newRow("DateTimeOriginal before CreateDate")
        << "a.jpg" << photo({{original, "2006:10:24 10:00:00"}, {digitized, "2011:02:03 10:00:00"}})
        << QDate(2006, 10, 24);
    QTest::newRow("zero DateTimeOriginal: CreateDate")
        << "a.jpg" << photo({{original, "0000:00:00 00:00:00"}, {digitized, "2011:02:03 10:00:00"}})
        << QDate(2011, 2, 3);
    QTest::newRow("zero DateTimeOriginal alone")
        << "a.jpg" << photo({{original, "0000:00:00 00:00:00"}}) << none;
    QTest::newRow("unreadable DateTimeOriginal alone")
        << "a.jpg" << photo({{original, "sometime in May"}}) << none;
    // The file's own change time is no date taken.
    QTest::newRow("EXIF DateTime alone")
        << "a.jpg" << photo({{"Exif.Image.DateTime", "2015:05:05 12:00:00"}}) << none;
    QTest::newRow("XMP DateCreated alone")
        << "a.jpg" << photo({}, {{"Xmp.photoshop.DateCreated", "2019-03-07T23:30:00+14:00"}})
        << QDate(2019, 3, 7);
    QTest::newRow("XMP CreateDate alone")
        << "a.jpg" << photo({}, {{"Xmp.xmp.CreateDate", "2018-12-31T23:59:59Z"}})
        << QDate(2018, 12, 31);
    QTest::newRow("EXIF before XMP")
        << "a.jpg"
        << photo({{original, "2006:10:24 10:00:00"}}, {{"Xmp.xmp.CreateDate", "2018-12-31"}})
        << QDate(2006, 10, 24);
    QTest::newRow("no metadata") << "a.jpg" << plainPhoto_ << none;

    // IFD0 claims 65535 entries where the segment ends after eight bytes.
    QTest::newRow("EXIF block cut short")
        << "a.jpg"
        << withExifSegment(QByteArray("MM\0\x2a\0\0\0\x08\xff\xff", 10) + QByteArray(8, '\x11'))
        << none;
    // The first IFD lies far beyond the segment.
    QTest::newRow("EXIF block pointing outside")
        << "a.jpg"
        << withExifSegment(QByteArray("II\x2a\0\xf0\xff\xff\x7f", 8) + QByteArray(32, '\0'))
        << none;
    const QByteArray dated = photo({{original, "2006:10:24 23:59:59"}});
    QTest::newRow("JPEG cut inside its EXIF")
        << "a.jpg" << dated.left(dated.indexOf("Exif") + 40) << none;
    // The metadata lies before the image data: a cut there leaves the date.
    QTest::newRow("JPEG cut inside its image data")
        << "a.jpg" << dated.left(dated.indexOf("\xff\xda") + 20) << QDate(2006, 10, 24);
    QTest::newRow("JPEG of two bytes") << "a.jpg" << dated.left(2) << none;
    QTest::newRow("empty .jpg") << "a.jpg" << QByteArray() << none;
    QTest::newRow("text named .jpg") << "a.jpg" << QByteArray("not a photo at all\n") << none;
    QTest::newRow("photo named .mp4") << "a.mp4" << dated << QDate(2006, 10, 24);

    // Movies: UTC, turned into Berlin's date at that instant (CEST in July, CET in January).
    QTest::newRow("MP4, summer, before local midnight")
        << "v.mp4" << movie("isom", quickTimeSeconds(utc(2023, 7, 14, 21, 59, 59)))
        << QDate(2023, 7, 14);
    QTest::newRow("MP4, summer, local midnight")
        << "v.mp4" << movie("isom", quickTimeSeconds(utc(2023, 7, 14, 22, 0, 0)))
        << QDate(2023, 7, 15);
    QTest::newRow("MP4, winter, before local midnight")
        << "v.mp4" << movie("mp42", quickTimeSeconds(utc(2023, 1, 14, 22, 59, 59)))
        << QDate(2023, 1, 14);
    QTest::newRow("MP4, winter, local midnight")
        << "v.mp4" << movie("mp42", quickTimeSeconds(utc(2023, 1, 14, 23, 0, 0)))
        << QDate(2023, 1, 15);
    QTest::newRow("MOV, summer, before local midnight")
        << "v.mov" << movie("qt  ", quickTimeSeconds(utc(2022, 8, 31, 21, 59, 59)))
        << QDate(2022, 8, 31);
    QTest::newRow("MOV, summer, local midnight")
        << "v.mov" << movie("qt  ", quickTimeSeconds(utc(2022, 8, 31, 22, 0, 0)))
        << QDate(2022, 9, 1);
    QTest::newRow("MOV, winter, before local midnight")
        << "v.mov" << movie("qt  ", quickTimeSeconds(utc(2021, 12, 31, 22, 59, 59)))
        << QDate(2021, 12, 31);
    QTest::newRow("MOV, winter, local midnight")
        << "v.mov" << movie("qt  ", quickTimeSeconds(utc(2021, 12, 31, 23, 0, 0)))
        << QDate(2022, 1, 1);
    // Older QuickTime files start straight with their movie box.
    QTest::newRow("MOV without a file type box")
        << "v.mov" << movie("qt  ", quickTimeSeconds(utc(2004, 3, 1, 22, 59, 59))).mid(20)
        << QDate(2004, 3, 1);
    QTest::newRow("M4V") << "v.m4v" << movie("M4V ", quickTimeSeconds(utc(2020, 5, 1, 12, 0, 0)))
                         << QDate(2020, 5, 1);
    QTest::newRow("3GP") << "v.3gp" << movie("3gp5", quickTimeSeconds(utc(2010, 5, 1, 12, 0, 0)))
                         << QDate(2010, 5, 1);
    QTest::newRow("MP4, 64-bit header times")
        << "v.mp4" << movie("isom", quickTimeSeconds(utc(2023, 7, 14, 22, 0, 0)), 1)
        << QDate(2023, 7, 15);
    QTest::newRow("MP4, header after the media data")
        << "v.mp4" << movie("isom", quickTimeSeconds(utc(2023, 7, 14, 12, 0, 0)), 0, 200000)
        << QDate(2023, 7, 14);
    QTest::newRow("MP4 without a clock") << "v.mp4" << movie("isom", 0) << none;
    // Seconds since 1970 read as QuickTime's would fall in 1949.
    QTest::newRow("MP4 counting from 1970")
        << "v.mp4"
        << movie("isom", static_cast<quint64>(utc(2015, 6, 1, 12, 0, 0).toSecsSinceEpoch()))
        << none;
    QTest::newRow("MP4 named .jpg")
        << "v.jpg" << movie("isom", quickTimeSeconds(utc(2023, 7, 14, 12, 0, 0)))
        << QDate(2023, 7, 14);
    const QByteArray clip = movie("isom", quickTimeSeconds(utc(2023, 7, 14, 12, 0, 0)));
    // ftyp (20 bytes), the moov and mvhd box headers (8 each), version and flags (4), then
    // the creation time.
    QTest::newRow("MP4 cut inside its creation time") << "v.mp4" << clip.left(42) << none;
    QTest::newRow("MP4 cut after its creation time") << "v.mp4" << clip.left(60) << none;
    // The movie box first, as for streaming: a cut in the media data leaves the date.
    QTest::newRow("MP4 cut inside the media data after the header")
        << "v.mp4" << (clip + box("mdat", QByteArray(100000, '\x5a'))).left(clip.size() + 500)
        << QDate(2023, 7, 14);
    QTest::newRow("MP4 of its file type alone") << "v.mp4" << clip.left(20) << none;

    // What Exiv2 alone missed, each read by a source of its own.
    QTest::newRow("TIFF with DateTimeOriginal in IFD0")
        << "a.tif" << tiffWithDate("2012:09:10 20:52:00", true) << QDate(2012, 9, 10);
    QTest::newRow("TIFF with DateTimeOriginal in its Exif IFD")
        << "a.tif" << tiffWithDate("2012:09:10 20:52:00", false) << QDate(2012, 9, 10);
    QTest::newRow("JPEG whose XMP the toolkit rejects")
        << "a.jpg"
        << withSegment('\xe1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                                   brokenXmp("xmp:CreateDate", "2013-04-05T06:07:08"))
        << QDate(2013, 4, 5);
    QTest::newRow("MP4 with 64-bit media data before the movie")
        << "v.mp4" << movieAfterWideMediaData(quickTimeSeconds(utc(2016, 2, 29, 12, 0, 0)))
        << QDate(2016, 2, 29);
    QTest::newRow("HEIC with its Exif as an item")
        << "a.heic" << heicWithExif(tiffWithDate("2021:11:12 08:00:00", false))
        << QDate(2021, 11, 12);
    QTest::newRow("HEIC whose Exif item points past the file")
        << "a.heic" << heicWithExif(tiffWithDate("2021:11:12 08:00:00", false)).chopped(40) << none;
    QTest::newRow("AVI with its date in words")
        << "v.avi" << aviWithDate(QByteArray("MON SEP 10 20:52:00 2012\n\0", 26))
        << QDate(2012, 9, 10);
    QTest::newRow("AVI with a date in words of another writer")
        << "v.avi" << aviWithDate("Sat Feb  2 09:15:00 2008") << QDate(2008, 2, 2);
    QTest::newRow("AVI with no date in its IDIT") << "v.avi" << aviWithDate("sometime") << none;
    QTest::newRow("PNG with eXIf")
        << "a.png" << pngWith(pngChunk("eXIf", tiffWithDate("2017:06:30 10:00:00", false)))
        << QDate(2017, 6, 30);
    QTest::newRow("PNG with eXIf after a JPEG Exif header")
        << "a.png"
        << pngWith(pngChunk("eXIf",
                            QByteArray("Exif\0\0", 6) + tiffWithDate("2017:06:30 10:00:00", false)))
        << QDate(2017, 6, 30);
    QTest::newRow("PNG with a Creation Time text")
        << "a.png"
        << pngWith(pngChunk("tEXt",
                            QByteArray("Creation Time") + '\0' + "Sat, 10 Sep 2012 23:52:00 +0300"))
        << QDate(2012, 9, 10);
    QTest::newRow("JPEG 2000 with XMP in an xml box")
        << "a.jp2" << jp2WithXml(brokenXmp("exif:DateTimeOriginal", "2009-12-24T18:00:00"))
        << QDate(2009, 12, 24);
    // The gaps the first readers left, each closed by a source of its own.
    QTest::newRow("WebP with an EXIF chunk")
        << "a.webp" << bytes(media::webpWithExif(media::tiffWithDate("2018:08:08 08:08:08", false)))
        << QDate(2018, 8, 8);
    // The camera's clock in its H.264 stream, as written (01:30 in Tokyo: 18:30 in Berlin the
    // day before).
    QTest::newRow("AVCHD .MTS with its date in the video stream")
        << "v.mts" << bytes(media::mtsWithDate(2019, 7, 15, 1, 30)) << QDate(2019, 7, 15);
    QTest::newRow("PNG with its Creation Time in a zTXt chunk")
        << "a.png"
        << pngWith(pngChunk("zTXt",
                            QByteArray("Creation Time\0\0", 15) + deflated("2012-09-10T20:52:00")))
        << QDate(2012, 9, 10);
    QTest::newRow("PNG with its Creation Time in a compressed iTXt chunk")
        << "a.png"
        << pngWith(pngChunk("iTXt", QByteArray("Creation Time\0\1\0en\0\0", 20) +
                                        deflated("Sat, 10 Sep 2012 20:52:00 +0000")))
        << QDate(2012, 9, 10);
    // A text that inflates far past any date is not inflated to its end.
    QTest::newRow("PNG with a zTXt inflating to megabytes")
        << "a.png"
        << pngWith(pngChunk("zTXt", QByteArray("Creation Time\0\0", 15) +
                                        deflated("2012-09-10" + QByteArray(4 << 20, ' '))))
        << none;
    QTest::newRow("PNG with a damaged zTXt")
        << "a.png"
        << pngWith(pngChunk("zTXt", QByteArray("Creation Time\0\0", 15) +
                                        deflated("2012-09-10T20:52:00").left(8)))
        << none;
    QTest::newRow("JPEG whose rejected XMP has the old xap: prefix")
        << "a.jpg"
        << withSegment('\xe1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                                   brokenXmp("xap:CreateDate", "2004-05-06T07:08:09"))
        << QDate(2004, 5, 6);
    QTest::newRow("Matroska DateUTC, summer, local midnight")
        << "v.mkv" << bytes(media::matroskaWithDate(matroskaTime(utc(2019, 7, 14, 22, 0, 0))))
        << QDate(2019, 7, 15);
    QTest::newRow("WebM DateUTC in a segment of unknown size")
        << "v.webm"
        << bytes(media::matroskaWithDate(matroskaTime(utc(2019, 7, 14, 21, 59, 59)), true))
        << QDate(2019, 7, 14);
    // GPS time is UTC: 22:30 on the 14th is half past midnight in Berlin.
    QTest::newRow("GPS date and time alone")
        << "a.jpg"
        << photo({{"Exif.GPSInfo.GPSDateStamp", "2019:07:14"},
                  {"Exif.GPSInfo.GPSTimeStamp", "22/1 30/1 0/1"}})
        << QDate(2019, 7, 15);
    QTest::newRow("GPS date without its time")
        << "a.jpg" << photo({{"Exif.GPSInfo.GPSDateStamp", "2019:07:14"}}) << none;
    QTest::newRow("DateTimeOriginal before GPS")
        << "a.jpg"
        << photo({{original, "2019:07:14 23:30:00"},
                  {"Exif.GPSInfo.GPSDateStamp", "2019:07:14"},
                  {"Exif.GPSInfo.GPSTimeStamp", "22/1 30/1 0/1"}})
        << QDate(2019, 7, 14);
    QTest::newRow("IPTC DateCreated alone")
        << "a.jpg" << photo({}, {}, {{"Iptc.Application2.DateCreated", "2019-07-14"}})
        << QDate(2019, 7, 14);
    QTest::newRow("AVI with only its INFO list's ICRD")
        << "v.avi" << bytes(media::aviWithCreationDate("2012-09-10")) << QDate(2012, 9, 10);
    QTest::newRow("AVI with its IDIT before its ICRD")
        << "v.avi"
        << riff("AVI " +
                media::riffChunk("LIST", "hdrl" + media::riffChunk("IDIT", "Mon Sep 10 2012")) +
                media::riffChunk("LIST", "INFO" + media::riffChunk("ICRD", "2019-01-01")))
        << QDate(2012, 9, 10);

    // Inputs that crashed Exiv2's video readers: the sort goes on without a date for them.
    QTest::newRow("WAVE claiming a huge IDIT") << "x.avi"
                                               << ("RIFF" + littleEndian32(119) + "WAVE" + "IDIT" +
                                                   littleEndian32(0x800000) + QByteArray(111, 'A'))
                                               << none;
    QTest::newRow("MP4 with a handler box cut short")
        << "y.mp4"
        << (box("ftyp", QByteArray("isom") + bigEndian32(0x200) + "isom") +
            box("moov", movie("isom", quickTimeSeconds(utc(2020, 1, 1, 0, 0, 0))).mid(28) +
                            bigEndian32(200) + "trak" + bigEndian32(100) + "mdia" +
                            bigEndian32(80) + "hdlr" + QByteArray(10, '\0')))
        << QDate(2020, 1, 1);
}

// Each row overwrites the file of the same name from an earlier row, then reads it through the
// shared readers.
void TestDateTaken::readsTheFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QDate, expected);
    const QString path = dir_.filePath(name);
    QVERIFY(writeFile(path, content));
    const TakenDate date = readDate(path.toStdString());
    // None and Unreadable both become a null QDate here, and two null dates compare equal. A row
    // expecting no date therefore doesn't tell the two outcomes apart; notAPlainFile compares the
    // outcome itself.
    QCOMPARE(date.outcome == TakenOutcome::Date
                 ? QDate(date.date.year, date.date.month, date.date.day)
                 : QDate(),
             expected);
}

// Something that exists but is not a regular file has no date, while a path with nothing there is
// unreadable.
void TestDateTaken::notAPlainFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<TakenOutcome>("expected");
    QTest::newRow("FIFO named .jpg") << "fifo" << TakenOutcome::None;
    QTest::newRow("folder named .jpg") << "folder" << TakenOutcome::None;
    QTest::newRow("missing") << "missing" << TakenOutcome::Unreadable;
}

void TestDateTaken::notAPlainFile() {
    QFETCH(QString, kind);
    QFETCH(TakenOutcome, expected);
    const std::string path = dir_.filePath(QStringLiteral("%1.jpg").arg(kind)).toStdString();
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(path.c_str(), 0644), 0); // no writer: opening it to read would wait
    } else if (kind == "folder") {
        QCOMPARE(::mkdir(path.c_str(), 0755), 0);
    }
    // For "missing" neither branch above creates anything, so the path is asked for as it is.
    QCOMPARE(readDate(path).outcome, expected);
}

// A path longer than one system call takes, as a deep camera import may have.
void TestDateTaken::longPath() {
    const QByteArray dated = photo({{"Exif.Photo.DateTimeOriginal", "2006:10:24 23:59:59"}});
    std::string path = dir_.path().toStdString();
    const std::string level(200, 'd');
    std::vector<int> folders{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // Removes the levels from the deepest up: QTemporaryDir can't, past the path limit.
    struct RemoveLevels {
        std::vector<int>& folders;
        const std::string& level;
        ~RemoveLevels() {
            ::unlinkat(folders.back(), "deep.jpg", 0);
            for (std::size_t i = folders.size() - 1; i > 0; --i) {
                ::close(folders[i]);
                ::unlinkat(folders[i - 1], level.c_str(), AT_REMOVEDIR);
            }
            ::close(folders[0]);
        }
    } removeLevels{folders, level};
    QVERIFY(folders.back() >= 0);
    while (path.size() < 5000) {
        QCOMPARE(::mkdirat(folders.back(), level.c_str(), 0755), 0);
        folders.push_back(
            ::openat(folders.back(), level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(folders.back() >= 0);
        path += "/" + level;
    }
    const int file = ::openat(folders.back(), "deep.jpg", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(file >= 0);
    const bool written = ::write(file, dated.constData(), static_cast<std::size_t>(dated.size())) ==
                         static_cast<ssize_t>(dated.size());
    ::close(file);
    QVERIFY(written);
    QCOMPARE(readDate(path + "/deep.jpg"), TakenDate::of({2006, 10, 24}, TakenFrom::Exif));
}

// Exiv2 writes its warnings about odd files to stderr, which the readers mute; a reader that
// could not lock itself down would say so there.
void TestDateTaken::damagedFilesSayNothing() {
    const QString damaged = dir_.filePath("damaged.jpg");
    QVERIFY(writeFile(damaged, withExifSegment(QByteArray("MM\0\x2a\0\0\0\x08\xff\xff", 10) +
                                               QByteArray(8, '\x11'))));
    const QString cut = dir_.filePath("cut.mp4");
    QVERIFY(writeFile(cut, movie("isom", quickTimeSeconds(utc(2023, 7, 14, 12, 0, 0))).left(42)));
    const QString capture = dir_.filePath("stderr.txt");
    // A second descriptor for the real stderr, needed to put it back after the capture.
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(capture.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(saved >= 0 && file >= 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    // Declared outside the block so that the result outlives the readers, which are destroyed at
    // the block's end while stderr still goes to the capture.
    bool none = false;
    {
        DateReaders readers; // started now: they write to the capture
        const auto keepWaiting = [] { return true; };
        // The wait is never called off, so an answer is expected from each take and is
        // dereferenced directly. The outcomes are compared only with Date: no date is needed here,
        // whatever the reason.
        none = readers.take(1, damaged.toStdString(), keepWaiting)->outcome != TakenOutcome::Date &&
               readers.take(2, cut.toStdString(), keepWaiting)->outcome != TakenOutcome::Date;
    }
    // Anything still buffered in this process must reach the capture before the descriptor is
    // switched back.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // Checked only now because a failing QVERIFY returns at once; inside the capture it would
    // leave stderr redirected for the tests that follow.
    QVERIFY(none);
    QCOMPARE(readFile(capture), QByteArray());
}

// Many files read ahead on several readers: each date goes to its own file.
void TestDateTaken::manyFilesAtOnce() {
    const QByteArray xmpPhoto = photo({}, {{"Xmp.photoshop.DateCreated", "2019-03-07"}});
    const QByteArray exifPhoto = photo({{"Exif.Photo.DateTimeOriginal", "2006:10:24 10:00:00"}});
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i) {
        QVERIFY(writeFile(dir_.filePath(QStringLiteral("many%1.jpg").arg(i)),
                          i % 2 == 0 ? xmpPhoto : exifPhoto));
    }
    DateReaderOptions options;
    options.readers = 4;
    // No more on a busy machine, where files seem slow: every reader started is one replaced.
    options.maxReaders = 4;
    DateReaders readers(options);
    const auto path = [&](int i) {
        return dir_.filePath(QStringLiteral("many%1.jpg").arg(i)).toStdString();
    };
    for (int i = 0; i < kFiles; ++i) {
        readers.expect(static_cast<std::uint64_t>(i), path(i));
    }
    int wrong = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::optional<TakenDate> date =
            readers.take(static_cast<std::uint64_t>(i), path(i), [] { return true; });
        const TakenDate expected = i % 2 == 0 ? TakenDate::of({2019, 3, 7}, TakenFrom::Xmp)
                                              : TakenDate::of({2006, 10, 24}, TakenFrom::Exif);
        wrong += date == expected ? 0 : 1;
    }
    QCOMPARE(wrong, 0);
    QCOMPARE(readers.pending(), std::size_t{0});
    QCOMPARE(readers.readersStarted(), 4);
}

// A photo and a video of one moment land on one day: each filed by its local time where it was
// taken when it says where that was, else by this machine's zone (Berlin here).
void TestDateTaken::oneClockForPhotosAndVideos_data() {
    QTest::addColumn<QString>("photoName");
    QTest::addColumn<QByteArray>("photo");
    QTest::addColumn<QString>("videoName");
    QTest::addColumn<QByteArray>("video");
    QTest::addColumn<QDate>("expected");
    const std::string original = "Exif.Photo.DateTimeOriginal";
    const std::string offset = "Exif.Photo.OffsetTimeOriginal";
    // Tokyo, 01:30+09:00 on the 15th: 16:30 UTC, 18:30 in Berlin, on the 14th.
    QTest::newRow("iPhone in Tokyo: Keys:CreationDate with its zone")
        << "IMG_0001.JPG" << photo({{original, "2019:07:15 01:30:00"}, {offset, "+09:00"}})
        << "IMG_0002.MOV"
        << taggedMovie(utc(2019, 7, 14, 16, 30, 0), "2019-07-15T01:30:00+0900", "Apple")
        << QDate(2019, 7, 15);
    // 18:40-04:00 on the 4th: 22:40 UTC, 00:40 in Berlin on the 5th.
    for (const char* seconds : {"00", "05", "09"}) {
        QTest::addRow("iPhone at 18:40:%s-04:00: HEIC and MOV", seconds)
            << "IMG_0003.HEIC"
            << heicWithExif(
                   tiffWithDate(QByteArray("2019:05:04 18:40:").append(seconds).constData(), false))
            << "IMG_0004.MOV"
            << taggedMovie(utc(2019, 5, 4, 22, 40, 0), "2019-05-04T18:40:00-0400", "Apple")
            << QDate(2019, 5, 4);
    }
    QTest::newRow("iPhone: the zone in the user data's date")
        << "IMG_0005.JPG" << photo({{original, "2019:05:04 18:40:00"}}) << "IMG_0006.MOV"
        << taggedMovie(utc(2019, 5, 4, 22, 40, 0), "", "",
                       bytes(media::userText("\251day", "2019-05-04T18:40:00-04:00")))
        << QDate(2019, 5, 4);
    // A camera that knows no zone writes its own clock, 23:30, where UTC belongs.
    QTest::newRow("Canon: its own clock in the movie header")
        << "IMG_0007.JPG" << photo({{original, "2019:07:14 23:30:00"}}) << "MVI_0008.MOV"
        << taggedMovie(utc(2019, 7, 14, 23, 30, 0), "", "", box("CNCV", "CanonAVC0004"))
        << QDate(2019, 7, 14);
    QTest::newRow("Panasonic: its own clock in the movie header")
        << "P1000009.JPG" << photo({{original, "2019:07:14 23:30:00"}}) << "P1000010.MP4"
        << taggedMovie(utc(2019, 7, 14, 23, 30, 0), "", "",
                       bytes(media::userText("\251mak", "Panasonic")))
        << QDate(2019, 7, 14);
    // No offset anywhere: the UTC header by this machine's zone, as the GPS time of a photo.
    QTest::newRow("Android in Berlin: a UTC header, a GPS time")
        << "IMG_0011.jpg"
        << photo({{"Exif.GPSInfo.GPSDateStamp", "2019:07:14"},
                  {"Exif.GPSInfo.GPSTimeStamp", "21/1 30/1 0/1"}})
        << "VID_0012.mp4" << movie("isom", quickTimeSeconds(utc(2019, 7, 14, 21, 30, 0)))
        << QDate(2019, 7, 14);
    QTest::newRow("Android in Berlin: a camera clock, a UTC header")
        << "IMG_0013.jpg" << photo({{original, "2019:07:15 00:10:00"}}) << "VID_0014.mp4"
        << movie("isom", quickTimeSeconds(utc(2019, 7, 14, 22, 10, 0))) << QDate(2019, 7, 15);
    // "Z" says UTC, not where the file was made: the header decides, by the machine's zone.
    QTest::newRow("a creation date in UTC")
        << "IMG_0015.JPG" << photo({{original, "2019:07:15 00:10:00"}}) << "IMG_0016.MOV"
        << taggedMovie(utc(2019, 7, 14, 22, 10, 0), "2019-07-14T22:10:00Z", "Apple")
        << QDate(2019, 7, 15);
}

void TestDateTaken::oneClockForPhotosAndVideos() {
    QFETCH(QString, photoName);
    QFETCH(QByteArray, photo);
    QFETCH(QString, videoName);
    QFETCH(QByteArray, video);
    QFETCH(QDate, expected);
    const CivilDate day{expected.year(), expected.month(), expected.day()};
    for (const auto& [name, content] : {std::pair{photoName, photo}, std::pair{videoName, video}}) {
        const QString path = dir_.filePath(name);
        QVERIFY(writeFile(path, content));
        const TakenDate read = readDate(path.toStdString());
        QCOMPARE(read.outcome, TakenOutcome::Date);
        QCOMPARE(read.date, day);
    }
}

// A DNG or TIFF past the reader's 1 GiB of memory: Exiv2 would map it whole and fail (the limit
// holds in builds without a sanitizer, whose shadow memory it would not leave room for).
void TestDateTaken::tiffLargerThanTheReadersMemory() {
    for (const bool inIfd0 : {true, false}) {
        const QString path = dir_.filePath(inIfd0 ? "large0.dng" : "large1.tif");
        QVERIFY(writeFile(path, tiffWithDate("2012:09:10 20:52:00", inIfd0)));
        QVERIFY(QFile::resize(path, qint64{1200} << 20)); // sparse: no disk taken
        QCOMPARE(readDate(path.toStdString()), TakenDate::of({2012, 9, 10}, TakenFrom::Exif));
        QFile::remove(path);
    }
}

// The order of the sources stands in the code once and in the architecture document: both the
// same.
void TestDateTaken::sourcesInTheDocumentedOrder() {
    QFile doc(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../../docs/architecture.md"));
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QByteArray whole = doc.readAll();
    const qsizetype start = whole.indexOf("### Where a date taken comes from");
    QVERIFY(start >= 0);
    const QByteArray text = whole.mid(start, whole.indexOf("\n## ", start) - start);
    qsizetype at = 0;
    int rows = 0;
    for (const std::string_view name : dateTakenSourceOrder()) {
        const QByteArray row = "| " + QByteArray::number(++rows) + " | " +
                               QByteArray(name.data(), static_cast<qsizetype>(name.size())) + " |";
        const qsizetype found = text.indexOf(row, at);
        QVERIFY2(found > at, row.constData());
        at = found;
    }
    QVERIFY(rows >= 10);
    // No row beyond the last.
    QVERIFY(!text.mid(at).contains("| " + QByteArray::number(rows + 1) + " | "));
}

// Each way a reader finds a date names its source: the column and counts of the preview and
// the summary, and --json's date_source, tell the person which date decided.
void TestDateTaken::saysWhereTheDateWasFound_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<TakenFrom>("expected");
    const std::string original = "Exif.Photo.DateTimeOriginal";
    QTest::newRow("EXIF") << "a.jpg" << photo({{original, "2006:10:24 10:00:00"}})
                          << TakenFrom::Exif;
    QTest::newRow("EXIF before XMP")
        << "a.jpg"
        << photo({{original, "2006:10:24 10:00:00"}}, {{"Xmp.xmp.CreateDate", "2018-12-31"}})
        << TakenFrom::Exif;
    QTest::newRow("XMP through Exiv2")
        << "a.jpg" << photo({}, {{"Xmp.photoshop.DateCreated", "2019-03-07"}}) << TakenFrom::Xmp;
    QTest::newRow("XMP the toolkit rejects")
        << "a.jpg"
        << withSegment('\xe1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                                   brokenXmp("xmp:CreateDate", "2013-04-05T06:07:08"))
        << TakenFrom::Xmp;
    QTest::newRow("XMP sidecar")
        << "a.xmp"
        << QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                      "xmp:CreateDate=\"2015-08-09T10:11:12\"/></rdf:RDF></x:xmpmeta>")
        << TakenFrom::Xmp;
    QTest::newRow("JPEG 2000's xml box")
        << "a.jp2" << jp2WithXml(brokenXmp("exif:DateTimeOriginal", "2009-12-24T18:00:00"))
        << TakenFrom::Xmp;
    QTest::newRow("HEIC's Exif item")
        << "a.heic" << heicWithExif(tiffWithDate("2021:11:12 08:00:00", false)) << TakenFrom::Exif;
    QTest::newRow("PNG's eXIf") << "a.png"
                                << pngWith(
                                       pngChunk("eXIf", tiffWithDate("2017:06:30 10:00:00", false)))
                                << TakenFrom::Exif;
    QTest::newRow("MP4 header") << "v.mp4"
                                << movie("isom", quickTimeSeconds(utc(2023, 7, 14, 12, 0, 0)))
                                << TakenFrom::Video;
    QTest::newRow("AVI's IDIT") << "v.avi" << aviWithDate("Sat Feb  2 09:15:00 2008")
                                << TakenFrom::Video;
}

void TestDateTaken::saysWhereTheDateWasFound() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(TakenFrom, expected);
    const QString path = dir_.filePath(QStringLiteral("from-") + name);
    QVERIFY(writeFile(path, content));
    const TakenDate date = readDate(path.toStdString());
    QCOMPARE(date.outcome, TakenOutcome::Date);
    QCOMPARE(date.from, expected);
}

// Asks for one file without announcing it through expect first. The condition always says to go on
// waiting; should there still be no answer, the file counts as unreadable.
TakenDate TestDateTaken::readDate(const std::string& path) {
    const std::optional<TakenDate> date = readers_.take(++key_, path, [] { return true; });
    return date.value_or(TakenDate::unreadable());
}

QTEST_MAIN(TestDateTaken)
#include "test_date_taken.moc"
