// SPDX-License-Identifier: GPL-3.0-or-later
// The bounded readers of containers: dates in words and in XMP text, and every reader fed the
// fixtures cut at each length and damaged by the thousand (run under the sanitizers, a read
// past a buffer or an endless walk shows).
#include "core/media/ebml_elements.h"
#include "core/media/iso_boxes.h"
#include "core/media/movie_tags.h"
#include "core/media/mpeg_ts.h"
#include "core/media/png_chunks.h"
#include "core/media/riff_chunks.h"
#include "core/media/text_date.h"
#include "core/media/xmp_packet.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/media_mutations.h"

#include <QDate>
#include <QTest>

using namespace brelk;
namespace media = brelk::testing::media;

namespace {

// A missing date becomes a null QDate, which equals the default-constructed QDate that the tables
// use for "no date".
QDate dateOf(const std::optional<CivilDate>& date) {
    return date ? QDate(date->year, date->month, date->day) : QDate();
}

// A view of `file`, which must outlive it.
MemoryBytes bytesOf(const std::string& file) {
    // The length comes from size(), so NUL bytes inside a fixture count as data. Callers keep the
    // file in a named local because the view holds a bare pointer into it.
    return MemoryBytes(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
}

// Every reader on one file; what they find must stay within their caps.
bool readEverything(const std::string& file) {
    // Returns a bool instead of using QVERIFY, because that macro leaves a failing function with a
    // plain return, which only a void function allows. Several results are dropped on purpose: for
    // those readers, coming back at all is the check, and finding nothing is a fair answer for a
    // damaged file.
    MemoryBytes bytes = bytesOf(file);
    movieCreationTime(bytes);
    const std::optional<std::vector<std::uint8_t>> exif = heifExifItem(bytes);
    const RiffDates riff = riffDates(bytes);
    // What one reader extracts goes on to the text parser, so that parser also meets damaged text
    // in the shape a container would hand it.
    for (const std::optional<std::string>& text : {riff.idit, riff.icrd}) {
        if (text) {
            parseTextDate(*text);
        }
    }
    const PngDates png = pngDates(bytes);
    if (png.creationTime) {
        parseTextDate(*png.creationTime);
    }
    const MovieTags tags = movieTags(bytes);
    matroskaDateUtc(bytes);
    mpegTsDate(bytes);
    if (const std::optional<std::string> packet = findXmpPacket(bytes)) {
        xmpPacketDate(*packet);
    }
    // The raw start of the file is tried as text as well. substr shortens the count for a smaller
    // file, and an empty file gives an empty view.
    parseTextDate(std::string_view(file).substr(0, 300));
    // A missing text passes; a found one may hold 256 bytes at most.
    const auto shortText = [](const std::optional<std::string>& text) {
        return !text || text->size() <= 256;
    };
    // Binary blobs are held to the size of the file they were cut from, so a length field that
    // lies can't yield more bytes than exist. Texts have the fixed cap instead.
    return (!exif || exif->size() <= file.size()) && shortText(riff.idit) && shortText(riff.icrd) &&
           (!riff.exif || riff.exif->size() <= file.size()) &&
           (!png.exif || png.exif->size() <= file.size()) &&
           (!png.deflatedCreationTime || png.deflatedCreationTime->size() <= file.size()) &&
           shortText(tags.creationDate) && tags.make.size() <= 256;
}

} // namespace

// Qt Test calls the private slots in the order of declaration and runs a slot once for each row
// that its _data partner adds. The table tests cover the two text parsers, the next three give the
// container readers sound input with known answers, and the last two send cut and damaged files
// through readEverything, where the caps are checked and not the dates.
class TestMediaReaders : public QObject {
    Q_OBJECT
private slots:
    void textDates_data();
    void textDates();
    void xmpText_data();
    void xmpText();
    void boxesOfEverySize();
    void soundFixturesGiveTheirDates();
    void videoTags();
    void everyCutOfEveryFixture();
    void damagedByTheThousand();
};

void TestMediaReaders::textDates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    // A null date in the expected column means that the parser must refuse the text.
    const QDate none;
    // The NUL is appended as a QChar because a literal would end at it. The + binds tighter than
    // <<, so the text is joined before it enters the row.
    QTest::newRow("AVI, upper case, ending in a new line and a NUL")
        << QString("MON SEP 10 20:52:00 2012\n") + QChar(0) << QDate(2012, 9, 10);
    QTest::newRow("ctime, one-digit day") << "Sat Feb  2 09:15:00 2008" << QDate(2008, 2, 2);
    // 10 September 2012 was a Monday, so this row also shows that a weekday which disagrees with
    // the date doesn't spoil it.
    QTest::newRow("RFC 1123 with a zone: as written")
        << "Sat, 10 Sep 2012 23:52:00 +0300" << QDate(2012, 9, 10);
    QTest::newRow("day month year") << "10 Sep 2012" << QDate(2012, 9, 10);
    QTest::newRow("full month name") << "September 10, 2012" << QDate(2012, 9, 10);
    QTest::newRow("EXIF numbers") << "2012:09:10 20:52:00" << QDate(2012, 9, 10);
    QTest::newRow("ISO 8601") << "2012-09-10T20:52:00Z" << QDate(2012, 9, 10);
    // The month and the day number are each in range; only the calendar rules the pair out.
    QTest::newRow("impossible day") << "Feb 30 2012" << none;
    QTest::newRow("no year") << "Mon Sep 10 20:52:00" << none;
    QTest::newRow("two month names") << "Sep Oct 10 2012" << none;
    QTest::newRow("text after the date") << "Sep 10 2012 at the lake" << none;
    QTest::newRow("empty") << "" << none;
    // The tail would be a good date by itself, so the 300 characters before it must be what gets
    // the text refused.
    QTest::newRow("far too long") << QString(300, QChar('x')) + " Sep 10 2012" << none;
}

void TestMediaReaders::textDates() {
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // toStdString keeps the length, so the NUL of the first row reaches the parser.
    QCOMPARE(dateOf(parseTextDate(text.toStdString())), expected);
}

void TestMediaReaders::xmpText_data() {
    QTest::addColumn<QString>("packet");
    QTest::addColumn<QDate>("expected");
    const QDate none;
    // The packets here are bare fragments with undeclared prefixes, so the reader has to find
    // properties without a well-formed XML document around them.
    QTest::newRow("attribute") << "<rdf:Description xmp:CreateDate=\"2013-04-05T06:07:08\"/>"
                               << QDate(2013, 4, 5);
    QTest::newRow("attribute in single quotes, spaces around =")
        << "<rdf:Description xmp:CreateDate = '2013-04-05'/>" << QDate(2013, 4, 5);
    QTest::newRow("element") << "<exif:DateTimeOriginal>2009-12-24T18:00:00</exif:DateTimeOriginal>"
                             << QDate(2009, 12, 24);
    // CreateDate comes first in the text and still loses: the choice goes by the rank of the
    // property, not by its position.
    QTest::newRow("DateTimeOriginal before CreateDate, whatever the order in the text")
        << "<d xmp:CreateDate=\"2018-01-01\" exif:DateTimeOriginal=\"2006-10-24\"/>"
        << QDate(2006, 10, 24);
    QTest::newRow("an unreadable DateTimeOriginal: the next property")
        << "<d exif:DateTimeOriginal=\"soon\" photoshop:DateCreated=\"2019-03-07\"/>"
        << QDate(2019, 3, 7);
    // The name has to match at both ends. The first attribute goes on after CreateDate, and the
    // second contains "xmp:CreateDate" from its second letter on.
    QTest::newRow("a longer name is another property")
        << "<d xmp:CreateDateX=\"2013-04-05\" xxmp:CreateDate=\"2014-01-01\"/>" << none;
    QTest::newRow("the old prefix of the basic schema")
        << "<rdf:Description xap:CreateDate=\"2004-05-06T07:08:09\"/>" << QDate(2004, 5, 6);
    // The date itself is complete, but without the closing quote the value has no known end and is
    // not used.
    QTest::newRow("an unclosed value") << "<d xmp:CreateDate=\"2013-04-05" << none;
    // The value is 110 characters long, 10 of date and 100 of spaces, and is refused although it
    // begins with a good date.
    QTest::newRow("a value too long for a date")
        << "<d xmp:CreateDate=\"2013-04-05" + QString(100, QChar(' ')) + "\"/>" << none;
}

void TestMediaReaders::xmpText() {
    QFETCH(QString, packet);
    QFETCH(QDate, expected);
    QCOMPARE(dateOf(xmpPacketDate(packet.toStdString())), expected);
}

// Sizes of 32 and 64 bits, "to the end" and a box that runs past its parent, which ends the walk.
void TestMediaReaders::boxesOfEverySize() {
    // The first box takes 8 + 3 = 11 bytes. The size 1 in the second says that a 64-bit size
    // follows the type, so its header is 16 bytes and the box 16 + 5 = 21. The size 0 in the third
    // means "up to the end".
    const std::string file = media::box("free", "abc") + media::bigEndian32(1) + "wide" +
                             media::bigEndian64(16 + 5) + "12345" + media::bigEndian32(0) + "mdat" +
                             "rest of the file";
    MemoryBytes bytes = bytesOf(file);
    const std::vector<IsoBox> boxes = isoBoxesIn(bytes, 0, bytes.size());
    QCOMPARE(boxes.size(), std::size_t{3});
    // Offsets count from the start of the file: the second box begins at 11, its body at 27, and
    // it ends at 32, one past its last byte.
    QVERIFY(boxes[1].is("wide") && boxes[1].body == 11 + 16 && boxes[1].end == 11 + 21);
    QCOMPARE(boxes[2].end, std::uint64_t{file.size()});
    // The second box claims 1000 bytes where 13 are left. It is dropped, not shortened to fit, so
    // just the 8-byte box before it is returned.
    const std::string pastItsParent =
        media::box("free", "") + media::bigEndian32(1000) + "moov" + "short";
    MemoryBytes cut = bytesOf(pastItsParent);
    QCOMPARE(isoBoxesIn(cut, 0, cut.size()).size(), std::size_t{1});
}

void TestMediaReaders::soundFixturesGiveTheirDates() {
    // The explicit length keeps the bytes after the NUL, where a plain literal would stop. The
    // same holds for the other binary strings in this test.
    const std::string heicFile = media::heicWithExif(std::string("II*\0 some tiff", 14));
    MemoryBytes heic = bytesOf(heicFile);
    const std::optional<std::vector<std::uint8_t>> exif = heifExifItem(heic);
    QVERIFY(exif);
    QCOMPARE(std::string(exif->begin(), exif->end()), std::string("II*\0 some tiff", 14));
    const std::string movieFile = media::movieAfterWideMediaData(media::quickTimeSeconds(86400));
    MemoryBytes movie = bytesOf(movieFile);
    QCOMPARE(movieCreationTime(movie),
             std::optional<std::uint64_t>(media::quickTimeSeconds(86400)));
    const std::string aviFile = media::aviWithDate("Sat Feb  2 09:15:00 2008");
    MemoryBytes avi = bytesOf(aviFile);
    QCOMPARE(riffDates(avi).idit, std::optional<std::string>("Sat Feb  2 09:15:00 2008"));
    const std::string infoFile = media::aviWithCreationDate("2012-09-10");
    MemoryBytes info = bytesOf(infoFile);
    QCOMPARE(riffDates(info).icrd, std::optional<std::string>("2012-09-10"));
    // The two RIFF dates have separate fields, and a creation date in one must not show up in the
    // other.
    QVERIFY(!riffDates(info).idit);
    const std::string webpFile = media::webpWithExif(std::string("II*\0 a tiff", 11));
    MemoryBytes webp = bytesOf(webpFile);
    const std::optional<std::vector<std::uint8_t>> webpExif = riffDates(webp).exif;
    QVERIFY(webpExif);
    QCOMPARE(std::string(webpExif->begin(), webpExif->end()), std::string("II*\0 a tiff", 11));
    // A tEXt chunk is a keyword, a NUL and the text, so 14 is the 13 letters of the keyword and
    // its NUL. The text "x" is no date and still comes back: the reader extracts and leaves the
    // parsing to parseTextDate.
    const std::string pngFile =
        media::pngWith(media::pngChunk("eXIf", std::string("MM\0*0123", 8)) +
                       media::pngChunk("tEXt", std::string("Creation Time\0", 14) + "x"));
    MemoryBytes png = bytesOf(pngFile);
    const PngDates dates = pngDates(png);
    QVERIFY(dates.exif && dates.exif->size() == 8);
    QCOMPARE(dates.creationTime, std::optional<std::string>("x"));
    const std::string zlib = media::storedZlib("2012-09-10");
    // In zTXt one byte for the compression method follows the keyword's NUL, 15 bytes in total. In
    // iTXt come the compression flag, the method, the language with its NUL and the translated
    // keyword with its NUL: 14 + 1 + 1 + 3 + 9 = 28.
    for (const std::string& chunk :
         {media::pngChunk("zTXt", std::string("Creation Time\0\0", 15) + zlib),
          media::pngChunk("iTXt", std::string("Creation Time\0\x01\0en\0Erstellt\0", 28) + zlib)}) {
        const std::string deflatedFile = media::pngWith(chunk);
        MemoryBytes deflated = bytesOf(deflatedFile);
        const PngDates found = pngDates(deflated);
        // Compressed text is handed over as the zlib stream itself, in a field of its own, so a
        // caller can't mistake it for readable text.
        QVERIFY(!found.creationTime);
        QVERIFY(found.deflatedCreationTime);
        QCOMPARE(
            std::string(found.deflatedCreationTime->begin(), found.deflatedCreationTime->end()),
            zlib);
    }
}

// The newer readers: movie tags, Matroska's date, an AVCHD stream's date.
void TestMediaReaders::videoTags() {
    const std::string iphoneFile =
        media::taggedMovie(media::quickTimeSeconds(86400), "2019-07-15T01:30:00+0900", "Apple");
    MemoryBytes iphone = bytesOf(iphoneFile);
    const MovieTags tags = movieTags(iphone);
    // The zone offset stays in the text; no conversion takes place at this level.
    QCOMPARE(tags.creationDate, std::optional<std::string>("2019-07-15T01:30:00+0900"));
    QCOMPARE(tags.make, std::string("Apple"));
    QCOMPARE(movieCreationTime(iphone),
             std::optional<std::uint64_t>(media::quickTimeSeconds(86400)));
    // The first byte of the tag is written in octal, which takes three digits at most. As \xA9 it
    // would swallow the "d" and "a" of "day" as further hex digits.
    const std::string canonFile = media::taggedMovie(
        0, {}, {}, media::box("CNCV", "CanonAVC0004") + media::userText("\251day", "2019-07-15"));
    MemoryBytes canon = bytesOf(canonFile);
    // The expected make is the leading part of "CanonAVC0004", without the rest of that value.
    QCOMPARE(movieTags(canon).make, std::string("Canon"));
    QCOMPARE(movieTags(canon).creationDate, std::optional<std::string>("2019-07-15"));
    const std::string panasonicFile =
        media::taggedMovie(0, {}, {}, media::userText("\251mak", "Panasonic"));
    MemoryBytes panasonic = bytesOf(panasonicFile);
    QCOMPARE(movieTags(panasonic).make, std::string("Panasonic"));

    // 2019-07-15 00:00:00 UTC is 585,532,800 s after 2001-01-01.
    constexpr std::int64_t kSeconds = 585'532'800;
    // Both forms of the file must give the same answer. The 999,999,999 ns are dropped, not
    // rounded up to the next second.
    for (const bool unknownSize : {false, true}) {
        const std::string mkvFile =
            media::matroskaWithDate(kSeconds * 1'000'000'000 + 999'999'999, unknownSize);
        MemoryBytes mkv = bytesOf(mkvFile);
        // The file counts from 2001 and the result from 1970; 978,307,200 is the number of seconds
        // between the two.
        QCOMPARE(matroskaDateUtc(mkv), std::optional<std::int64_t>(kSeconds + 978'307'200));
    }
    // Before 2001: a negative count, down to the whole second before.
    const std::string earlyFile = media::matroskaWithDate(-1);
    MemoryBytes early = bytesOf(earlyFile);
    // One nanosecond before 2001 belongs to the second that began at 978,307,199. Division that
    // truncates towards zero would give 978,307,200.
    QCOMPARE(matroskaDateUtc(early), std::optional<std::int64_t>(978'307'199));

    const std::string mtsFile = media::mtsWithDate(2019, 7, 15, 1, 30);
    MemoryBytes mts = bytesOf(mtsFile);
    QCOMPARE(dateOf(mpegTsDate(mts)), QDate(2019, 7, 15));
    // Without its time stamps: packets of 188 bytes.
    std::string plain;
    // Each packet of 192 bytes is a 4-byte time stamp and 188 bytes of stream. The loop condition
    // leaves out an incomplete packet at the end, so substr stays in range.
    for (std::size_t at = 0; at + 192 <= mtsFile.size(); at += 192) {
        plain += mtsFile.substr(at + 4, 188);
    }
    MemoryBytes ts = bytesOf(plain);
    QCOMPARE(dateOf(mpegTsDate(ts)), QDate(2019, 7, 15));
    const std::string badMonthFile = media::mtsWithDate(2019, 13, 15, 1, 30);
    MemoryBytes badMonth = bytesOf(badMonthFile);
    // Tested on the optional itself: through dateOf, a returned month 13 would turn into a null
    // QDate and look like a refusal.
    QVERIFY(!mpegTsDate(badMonth));
}

void TestMediaReaders::everyCutOfEveryFixture() {
    int cuts = 0;
    for (const std::string& seed : media::mediaSeeds()) {
        // Both ends count, the empty file and the whole one, so a seed of n bytes gives n + 1
        // cuts. substr makes a copy of just that length, so a read past the cut leaves the buffer
        // instead of landing on the seed's next bytes.
        for (std::size_t length = 0; length <= seed.size(); ++length) {
            QVERIFY(readEverything(seed.substr(0, length)));
            ++cuts;
        }
    }
    // Guards against a pass without work, should the list of seeds come back empty or nearly so.
    QVERIFY(cuts > 1000);
}

void TestMediaReaders::damagedByTheThousand() {
    // The quote in a number is only a digit separator, so 20'20 is 2020.
    for (const std::string& file : media::damagedMedia(20'000, 20'20)) {
        QVERIFY(readEverything(file));
    }
}

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMediaReaders)
#include "test_media_readers.moc"
