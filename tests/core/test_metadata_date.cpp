// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/metadata_date.h"

#include <QDate>
#include <QTest>

using namespace brelk;

// Runs parseMetadataDate and parseMetadataTime over tables of written values, some in the EXIF
// form with colons and some in the XMP form with hyphens. Qt Test calls each _data slot first to
// fill a table, then the slot of the same name once per row, where QFETCH reads the columns by
// name. A row that expects nothing says so within its column's own type, as an invalid QDate or as
// -1.
class TestMetadataDate : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void time_data();
    void time();
};

void TestMetadataDate::parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDate>("expected"); // invalid: no date
    const QDate none;
    QTest::newRow("EXIF") << QByteArray("2006:10:24 23:59:58") << QDate(2006, 10, 24);
    QTest::newRow("EXIF, date alone") << QByteArray("2006:10:24") << QDate(2006, 10, 24);
    // The length is given because a plain C string would end at the first NUL. It counts 19
    // characters of date and time, two spaces, the written NUL and the literal's own terminator:
    // 23.
    QTest::newRow("EXIF, padded with NUL and spaces")
        << QByteArray("2006:10:24 00:00:01  \0", 23) << QDate(2006, 10, 24);
    QTest::newRow("XMP, date alone") << QByteArray("2019-03-07") << QDate(2019, 3, 7);
    QTest::newRow("XMP, minutes") << QByteArray("2019-03-07T23:30") << QDate(2019, 3, 7);
    // The wall clock as written: a zone that would move the instant to another day changes nothing.
    QTest::newRow("XMP, zone ahead")
        << QByteArray("2019-03-07T23:30:00+14:00") << QDate(2019, 3, 7);
    QTest::newRow("XMP, zone behind")
        << QByteArray("2019-03-07T00:10:00-11:00") << QDate(2019, 3, 7);
    QTest::newRow("XMP, UTC, fraction")
        << QByteArray("2019-03-07T08:00:00.25Z") << QDate(2019, 3, 7);
    QTest::newRow("leap day") << QByteArray("2024:02:29 12:00:00") << QDate(2024, 2, 29);
    QTest::newRow("all zero") << QByteArray("0000:00:00 00:00:00") << none;
    QTest::newRow("blank, as some cameras leave it") << QByteArray("    :  :     :  :  ") << none;
    QTest::newRow("empty") << QByteArray() << none;
    QTest::newRow("zero month") << QByteArray("2006:00:24 10:00:00") << none;
    // The counterpart of the leap day row: 29 February exists in 2024 but not in 2023, so the day
    // is checked against its month and year.
    QTest::newRow("no such day") << QByteArray("2023:02:29 10:00:00") << none;
    QTest::newRow("year alone") << QByteArray("2006") << none;
    QTest::newRow("year and month") << QByteArray("2006-10") << none;
    QTest::newRow("mixed separators") << QByteArray("2006:10-24 10:00:00") << none;
    QTest::newRow("short fields") << QByteArray("2006:1:24 10:00:00") << none;
    QTest::newRow("garbage after the date") << QByteArray("2006:10:24x") << none;
    QTest::newRow("no time after the space") << QByteArray("2006:10:24 noon") << none;
    // Ten digits, as long as "2006:10:24", yet no date: the separators have to be there.
    QTest::newRow("seconds since 1970") << QByteArray("1161727200") << none;
}

void TestMetadataDate::parse() {
    QFETCH(QByteArray, text);
    QFETCH(QDate, expected);
    const std::optional<CivilDate> date = parseMetadataDate(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    // Presence is compared first, so a date found where none is expected fails here, before its
    // fields are looked at.
    QCOMPARE(date.has_value(), expected.isValid());
    if (date) {
        QCOMPARE(QDate(date->year, date->month, date->day), expected);
    }
}

void TestMetadataDate::time_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected"); // -1: no time
    // Seconds since midnight: 23 * 3600 + 59 * 60 + 58 = 86398.
    QTest::newRow("EXIF") << QByteArray("2006:10:24 23:59:58") << 86398;
    QTest::newRow("midnight") << QByteArray("2006:10:24 00:00:00") << 0;
    QTest::newRow("date alone") << QByteArray("2006:10:24") << -1;
    QTest::newRow("XMP, minutes") << QByteArray("2019-03-07T23:30") << 84600;
    // Ten minutes past midnight is 600; the offset of -11:00 is not applied.
    QTest::newRow("XMP, zone as written") << QByteArray("2019-03-07T00:10:00-11:00") << 600;
    QTest::newRow("padded") << QByteArray("2006:10:24 01:02:03  \0", 23) << 3723;
    // Second 60 is accepted but held to 86399, the last second of an ordinary day, so the result
    // stays below 86400.
    QTest::newRow("leap second") << QByteArray("2016:12:31 23:59:60") << 86399;
    QTest::newRow("hour 24") << QByteArray("2006:10:24 24:00:00") << -1;
    QTest::newRow("minute 60") << QByteArray("2006:10:24 10:60:00") << -1;
    QTest::newRow("blank time") << QByteArray("2006:10:24   :  :  ") << -1;
    // The time alone would be valid; without a valid date before it, it is refused.
    QTest::newRow("no date") << QByteArray("0000:00:00 10:00:00") << -1;
}

void TestMetadataDate::time() {
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    const std::optional<int> seconds = parseMetadataTime(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    // Midnight is a real 0, so a missing time is mapped to -1, which no time of day can give.
    QCOMPARE(seconds.value_or(-1), expected);
}

QTEST_GUILESS_MAIN(TestMetadataDate)
#include "test_metadata_date.moc"
