// SPDX-License-Identifier: GPL-3.0-or-later
// Local dates by the zone's rules at the file's own instant.
#include "platform/dates/local_dates.h"

#include <QTest>

#include <cstdlib>
#include <ctime>
#include <limits>

using brelk::CivilDate;
using brelk::LocalDates;

// Asks LocalDates for the calendar date of given UTC seconds and compares it with dates known
// beforehand or with localtime_r. The zone comes from TZ, which the whole process shares: init
// sets Berlin before each test function and each data row, and a dateOf row then puts its own zone
// in place. Both tests that call dateOf call forgetZone on a new object first. The declaration
// here lets a CivilDate travel through a QTest data column.
Q_DECLARE_METATYPE(CivilDate)

class TestLocalDates : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();
    void dateOf_data();
    void dateOf();
    void cachedBucketsAgreeWithLocaltime();
    void civilFromDays();
};

void TestLocalDates::init() {
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestLocalDates::cleanupTestCase() {
    init();
}

void TestLocalDates::dateOf_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<CivilDate>("expected");
    // 2006-07-31 22:30 UTC is 00:30 on 1 August in Berlin's summer time (UTC+2); the winter
    // offset (UTC+1) would put it on 31 July.
    QTest::newRow("summer night, next month")
        << QByteArray("Europe/Berlin") << qint64(1154385000) << CivilDate{2006, 8, 1};
    // 2006-12-31 23:30 UTC is 00:30 on 1 January 2007 in Berlin (UTC+1).
    QTest::newRow("new year in winter")
        << QByteArray("Europe/Berlin") << qint64(1167607800) << CivilDate{2007, 1, 1};
    // 2006-06-30 22:10 UTC: 1 July 00:10 in Berlin summer time.
    QTest::newRow("summer, next day")
        << QByteArray("Europe/Berlin") << qint64(1151705400) << CivilDate{2006, 7, 1};
    // The instant of the first row again, but at UTC-4 it is 18:30 on 31 July, so the date stays
    // in the old month.
    QTest::newRow("New York summer evening")
        << QByteArray("America/New_York") << qint64(1154385000) << CivilDate{2006, 7, 31};
    QTest::newRow("UTC") << QByteArray("UTC") << qint64(0) << CivilDate{1970, 1, 1};
    // One second before 31 December 1969 began, so 23:59:59 on the 30th. Dividing -86401 by 86400
    // with truncation gives day -1, the 31st; only rounding down gives day -2.
    QTest::newRow("before 1970") << QByteArray("UTC") << qint64(-86401) << CivilDate{1969, 12, 30};
    // Beyond the years a date text holds: the date at that end.
    QTest::newRow("year 0") << QByteArray("UTC") << qint64(-62152833600) << CivilDate{1, 1, 1};
    QTest::newRow("year 10000") << QByteArray("UTC") << qint64(253416686400)
                                << CivilDate{9999, 12, 31};
    // 9999-12-31 23:59:59 UTC is already 10000 in Berlin.
    QTest::newRow("last second, east of UTC")
        << QByteArray("Europe/Berlin") << qint64(253402300799) << CivilDate{9999, 12, 31};
    // At both ends of qint64 the year is too large for the int in std::tm, so localtime_r has no
    // date to give; the nearest end of the range is expected instead.
    QTest::newRow("earliest instant")
        << QByteArray("Europe/Berlin") << std::numeric_limits<qint64>::min() << CivilDate{1, 1, 1};
    QTest::newRow("latest instant")
        << QByteArray("Europe/Berlin") << std::numeric_limits<qint64>::max()
        << CivilDate{9999, 12, 31};
    // At UTC+5:30, 22:30 becomes 04:00 the next morning.
    QTest::newRow("half-hour zone")
        << QByteArray("Asia/Kolkata") << qint64(1154385000) << CivilDate{2006, 8, 1};
}

void TestLocalDates::dateOf() {
    QFETCH(QByteArray, zone);
    QFETCH(qint64, seconds);
    QFETCH(CivilDate, expected);
    // Unlike init, no tzset follows here: the new zone has to take effect through the calls on
    // LocalDates.
    qputenv("TZ", zone);
    LocalDates dates;
    dates.forgetZone();
    const CivilDate got = dates.dateOf(seconds);
    QVERIFY2(got == expected,
             qPrintable(QStringLiteral("%1-%2-%3").arg(got.year).arg(got.month).arg(got.day)));
}

// Every minute over a spring-forward and a fall-back night agrees with localtime_r.
void TestLocalDates::cachedBucketsAgreeWithLocaltime() {
    // One object answers for all the minutes, so whatever it keeps from one call is still there
    // for the next, across the clock change too.
    LocalDates dates;
    dates.forgetZone();
    // Both instants are 01:00 UTC, when Berlin's clocks change. Two days on each side take in
    // local midnights under both offsets.
    for (const qint64 around : {qint64(1143334800), qint64(1162083600)}) { // 2006-03-26, 10-29
        for (qint64 t = around - 2 * 86400; t < around + 2 * 86400; t += 60) {
            const auto timeValue = static_cast<std::time_t>(t);
            std::tm local{};
            localtime_r(&timeValue, &local);
            const CivilDate got = dates.dateOf(t);
            QCOMPARE(got.year, local.tm_year + 1900);
            QCOMPARE(got.month, local.tm_mon + 1);
            QCOMPARE(got.day, local.tm_mday);
        }
    }
}

void TestLocalDates::civilFromDays() {
    QVERIFY((brelk::civilFromDays(0) == CivilDate{1970, 1, 1}));
    // The 30 years to 2000 hold 7 leap days: 30 * 365 + 7 = 10957 is 1 January 2000, and 31 + 28
    // days later comes 29 February. The extra parentheses keep the commas in the braces from
    // splitting the macro's argument.
    QVERIFY((brelk::civilFromDays(11016) == CivilDate{2000, 2, 29}));
    QVERIFY((brelk::civilFromDays(-1) == CivilDate{1969, 12, 31}));
}

QTEST_GUILESS_MAIN(TestLocalDates)
#include "test_local_dates.moc"
