// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_name_date.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace brelk;

namespace {

// Checks that a date and time are recognised in the file names cameras, phones and messengers
// give, and that near misses give no date at all. dateInFileName gets the name and the latest year
// to accept, and returns the parts found plus a flag for names that count in UTC. The second pair
// of slots checks utcSeconds, which turns such parts into seconds since the epoch, against Qt's
// own calendar. The latest year is fixed here, so the results don't change with the clock: 2026 is
// accepted and 2027 refused.
constexpr int kLatestYear = 2026;

} // namespace

class TestFileNameDate : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void utcSecondsAgreeWithTheCalendar_data();
    void utcSecondsAgreeWithTheCalendar();
};

void TestFileNameDate::names_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QDateTime>("expected"); // invalid: no date; its time 00:00 for a date alone
    QTest::addColumn<bool>("utc");
    // A default QDateTime is invalid, which the test reads as "no date expected".
    const QDateTime none;
    const QDateTime night(QDate(2019, 7, 14), QTime(23, 30, 0));
    // A name with a date alone is expected to leave hour, minute and second at zero, so it
    // compares equal to midnight.
    const QDateTime dateOnly(QDate(2019, 7, 14), QTime(0, 0));
    QTest::newRow("Android camera") << QByteArray("IMG_20190714_233000.jpg") << night << false;
    // More text may follow the time when a separator comes first; compare the row where a seventh
    // digit runs on.
    QTest::newRow("Android camera, a counter after")
        << QByteArray("IMG_20190714_233000_1.jpg") << night << false;
    QTest::newRow("Android camera, lower case")
        << QByteArray("img_20190714_233000.JPG") << night << false;
    QTest::newRow("Android video") << QByteArray("VID_20190714_233000.mp4") << night << false;
    QTest::newRow("motion photo") << QByteArray("MVIMG_20190714_233000.jpg") << night << false;
    QTest::newRow("panorama") << QByteArray("PANO_20190714_233000.jpg") << night << false;
    // The time is 21:30:00; the three digits after it are accepted but not returned. The clock
    // time is not converted to local time, only flagged as UTC.
    QTest::newRow("Pixel, UTC") << QByteArray("PXL_20190714_213000123.jpg")
                                << QDateTime(QDate(2019, 7, 14), QTime(21, 30, 0)) << true;
    QTest::newRow("Pixel, UTC, its parts")
        << QByteArray("PXL_20190714_213000123.RAW-01.COVER.jpg")
        << QDateTime(QDate(2019, 7, 14), QTime(21, 30, 0)) << true;
    QTest::newRow("Samsung") << QByteArray("20190714_233000.jpg") << night << false;
    QTest::newRow("Samsung, no extension") << QByteArray("20190714_233000") << night << false;
    QTest::newRow("a dash between date and time")
        << QByteArray("IMG_20190714-233000.jpg") << night << false;
    // The date has dashes but the time has none: the two parts are written independently of each
    // other.
    QTest::newRow("Signal") << QByteArray("signal-2019-07-14-233000.jpg") << night << false;
    QTest::newRow("Signal, dashed time")
        << QByteArray("signal-2019-07-14-23-30-00-123.jpg") << night << false;
    // The digits after "WA" are a counter, not a time, so only the date is taken.
    QTest::newRow("WhatsApp photo: the date alone")
        << QByteArray("IMG-20190714-WA0001.jpg") << dateOnly << false;
    QTest::newRow("WhatsApp video: the date alone")
        << QByteArray("VID-20190714-WA0001.mp4") << dateOnly << false;
    QTest::newRow("WhatsApp's export")
        << QByteArray("WhatsApp Image 2019-07-14 at 23.30.00.jpeg") << night << false;
    QTest::newRow("Telegram") << QByteArray("photo_2019-07-14_23-30-00.jpg") << night << false;
    QTest::newRow("Android screenshot")
        << QByteArray("Screenshot_2019-07-14-23-30-00.png") << night << false;
    QTest::newRow("Samsung screenshot")
        << QByteArray("Screenshot_20190714-233000_Chrome.jpg") << night << false;
    QTest::newRow("macOS screenshot")
        << QByteArray("Screenshot 2019-07-14 at 23.30.00.png") << night << false;
    QTest::newRow("GNOME screenshot")
        << QByteArray("Screenshot from 2019-07-14 23-30-00.png") << night << false;
    QTest::newRow("leap day") << QByteArray("IMG_20240229_120000.jpg")
                              << QDateTime(QDate(2024, 2, 29), QTime(12, 0)) << false;
    // 1970 is the earliest year accepted; the last day of 1969 is refused further down.
    QTest::newRow("the first year") << QByteArray("IMG_19700101_000000.jpg")
                                    << QDateTime(QDate(1970, 1, 1), QTime(0, 0)) << false;
    // The very last second of kLatestYear still counts.
    QTest::newRow("the last year") << QByteArray("IMG_20261231_235959.jpg")
                                   << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << false;
    // Near misses: no date is better than a wrong one.
    QTest::newRow("a thirteenth month") << QByteArray("IMG_20191314_233000.jpg") << none << false;
    QTest::newRow("month zero") << QByteArray("IMG_20190014_233000.jpg") << none << false;
    QTest::newRow("day zero") << QByteArray("IMG_20190700_233000.jpg") << none << false;
    // June has 30 days: the day is checked against its month, not just against 31.
    QTest::newRow("no such day") << QByteArray("IMG_20190631_233000.jpg") << none << false;
    QTest::newRow("no leap day") << QByteArray("IMG_20230229_120000.jpg") << none << false;
    QTest::newRow("hour 24") << QByteArray("IMG_20190714_243000.jpg") << none << false;
    QTest::newRow("minute 60") << QByteArray("IMG_20190714_236000.jpg") << none << false;
    // A leap second is not accepted; seconds end at 59.
    QTest::newRow("second 60") << QByteArray("IMG_20190714_233060.jpg") << none << false;
    QTest::newRow("before 1970") << QByteArray("IMG_19691231_233000.jpg") << none << false;
    QTest::newRow("after next year") << QByteArray("IMG_20270101_000000.jpg") << none << false;
    QTest::newRow("a year of zeros") << QByteArray("00000000_000000.jpg") << none << false;
    // Nine digits stand where the date has eight. Taking the first eight would give a believable
    // but wrong date.
    QTest::newRow("a number running on") << QByteArray("IMG_201907145_233000.jpg") << none << false;
    // Seven digits follow the separator, so the first six can't be trusted to be the time.
    QTest::newRow("seconds running on") << QByteArray("IMG_20190714_2330001.jpg") << none << false;
    // Hours and minutes without seconds are not enough, and the date isn't returned alone either.
    QTest::newRow("a short time") << QByteArray("IMG_20190714_2330.jpg") << none << false;
    QTest::newRow("cut short") << QByteArray("IMG_2019071") << none << false;
    QTest::newRow("a camera's counter") << QByteArray("IMG_0001.JPG") << none << false;
    // A date alone is accepted only with the counter's digits after "WA".
    QTest::newRow("WhatsApp without its counter")
        << QByteArray("IMG-20190714-WA.jpg") << none << false;
    // The known pattern has to start at the beginning of the name, though the same text alone
    // would match.
    QTest::newRow("a date inside a longer name")
        << QByteArray("holiday IMG_20190714_233000.jpg") << none << false;
    // The fifth character of the date is the letter O, not a zero.
    QTest::newRow("letters for digits") << QByteArray("IMG_2019O714_233000.jpg") << none << false;
    // The date itself is valid, but the word before it is not one of the known beginnings.
    QTest::newRow("Cyrillic") << QByteArray("Снимок 2019-07-14.png") << none << false;
    QTest::newRow("empty") << QByteArray() << none << false;
}

void TestFileNameDate::names() {
    QFETCH(QByteArray, name);
    QFETCH(QDateTime, expected);
    QFETCH(bool, utc);
    // The view gets an explicit length, so an empty name is passed as zero bytes.
    const std::optional<NameDate> found = dateInFileName(
        std::string_view(name.constData(), static_cast<std::size_t>(name.size())), kLatestYear);
    // This settles both outcomes: the parts are compared only if a date was found, and a missing
    // one has already failed here.
    QCOMPARE(found.has_value(), expected.isValid());
    if (found) {
        // Both sides are built in the same way from bare calendar parts, so the machine's time
        // zone doesn't enter; UTC is checked by its flag below.
        QCOMPARE(QDateTime(QDate(found->date.year, found->date.month, found->date.day),
                           QTime(found->hour, found->minute, found->second)),
                 expected);
        QCOMPARE(found->utc, utc);
    }
}

void TestFileNameDate::utcSecondsAgreeWithTheCalendar_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::newRow("the epoch") << QDateTime(QDate(1970, 1, 1), QTime(0, 0));
    QTest::newRow("a summer night") << QDateTime(QDate(2019, 7, 14), QTime(21, 30, 0));
    QTest::newRow("a leap day") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59));
    // 2100 is not a leap year, so 1 March comes right after 28 February; counting every fourth
    // year as leap would be a day off.
    QTest::newRow("the turn of 2100") << QDateTime(QDate(2100, 3, 1), QTime(0, 0, 1));
}

void TestFileNameDate::utcSecondsAgreeWithTheCalendar() {
    QFETCH(QDateTime, when);
    NameDate date;
    // The parts are copied before the zone is set, and setting it leaves them as they are.
    date.date = {when.date().year(), when.date().month(), when.date().day()};
    date.hour = when.time().hour();
    date.minute = when.time().minute();
    date.second = when.time().second();
    // This keeps the clock time and only declares it to be UTC. Without it Qt would count the
    // seconds from local time, and the result would depend on the machine.
    when.setTimeZone(QTimeZone::utc());
    // For 14 July 2019, 21:30:00, both sides give 18091 days of 86400 seconds plus 77400, that is
    // 1563139800.
    QCOMPARE(utcSeconds(date), when.toSecsSinceEpoch());
}

QTEST_GUILESS_MAIN(TestFileNameDate)
#include "test_file_name_date.moc"
