// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clock_shift.h"

#include <QDate>
#include <QTest>

using namespace brelk;

// Covers the path from an option's text to the date a photo is filed under. The first two tests
// parse a clock shift and a start of the day into minutes, filing applies both to a date and time,
// and textsReadBack turns minutes into text and parses them again, so that the formatter and the
// parser can't drift apart.
class TestClockShift : public QObject {
    Q_OBJECT
private slots:
    void shift_data();
    void shift();
    void dayStart_data();
    void dayStart();
    void filing_data();
    void filing();
    void textsReadBack_data();
    void textsReadBack();
};

void TestClockShift::shift_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("hour") << "+1h" << 60 << true;
    QTest::newRow("no sign") << "45m" << 45 << true;
    // The sign applies to the sum of the parts: 2 × 1440 + 3 × 60 + 30 = 3090 minutes, all
    // negative.
    QTest::newRow("all parts, negative") << "-2d3h30m" << -(2 * 1440 + 210) << true;
    QTest::newRow("days and minutes") << "1d5m" << 1445 << true;
    QTest::newRow("zero") << "+0m" << 0 << true;
    // A part has no ceiling of its own at the next larger unit; 36 hours are simply 2160 minutes.
    QTest::newRow("more hours than a day") << "+36h" << 2160 << true;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("sign alone") << "+" << 0 << false;
    QTest::newRow("number alone") << "5" << 0 << false;
    // The units must go from large to small, each at most once, so a text has one reading.
    QTest::newRow("parts out of order") << "1h2d" << 0 << false;
    QTest::newRow("a part twice") << "1h1h" << 0 << false;
    QTest::newRow("unknown unit") << "3s" << 0 << false;
    QTest::newRow("space") << "+1h 5m" << 0 << false;
    QTest::newRow("two signs") << "+-1h" << 0 << false;
    // 4000 days are 5,760,000 minutes. That fits an int, so it is the limit of 3660 days,
    // kMaxShiftMinutes, that refuses it.
    QTest::newRow("beyond the bound") << "+4000d" << 0 << false;
    // The number is beyond a 32-bit int and must be refused while it is read, not wrapped into a
    // small value that looks valid.
    QTest::newRow("overflowing number") << "99999999999m" << 0 << false;
}

void TestClockShift::shift() {
    QFETCH(QString, text);
    QFETCH(int, minutes);
    QFETCH(bool, valid);
    const std::string given = text.toStdString();
    const std::optional<int> parsed = parseClockShift(given);
    QCOMPARE(parsed.has_value(), valid);
    // The 0 in the refused rows is a filler and is not compared.
    if (parsed) {
        QCOMPARE(*parsed, minutes);
    }
}

void TestClockShift::dayStart_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes"); // -1: refused
    QTest::newRow("midnight") << "00:00" << 0;
    QTest::newRow("three") << "03:00" << 180;
    QTest::newRow("one digit hour") << "3:30" << 210;
    QTest::newRow("last minute") << "23:59" << 1439;
    // The day ends at 23:59; midnight can be written as 00:00 only.
    QTest::newRow("hour 24") << "24:00" << -1;
    QTest::newRow("minute 60") << "03:60" << -1;
    QTest::newRow("no colon") << "0300" << -1;
    QTest::newRow("one digit minute") << "03:5" << -1;
    QTest::newRow("seconds") << "03:00:00" << -1;
    QTest::newRow("sign") << "+3:00" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestClockShift::dayStart() {
    QFETCH(QString, text);
    QFETCH(int, minutes);
    const std::string given = text.toStdString();
    // A valid start lies between 0 and 1439, so -1 is free to stand for a refusal.
    QCOMPARE(parseDayStart(given).value_or(-1), minutes);
}

void TestClockShift::filing_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("seconds"); // -1: no time known
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("dayStart");
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<bool>("exact");
    const QDate july14(2019, 7, 14);
    // 84,600 seconds. Times are in seconds, while the shift and the start of the day are in
    // minutes.
    const int at2330 = 23 * 3600 + 30 * 60;
    QTest::newRow("defaults") << july14 << at2330 << 0 << 0 << july14 << true;
    QTest::newRow("defaults, no time") << july14 << -1 << 0 << 0 << july14 << true;
    QTest::newRow("23:30 +1h: next day")
        << july14 << at2330 << 60 << 0 << QDate(2019, 7, 15) << true;
    QTest::newRow("23:30 +29m: same day") << july14 << at2330 << 29 << 0 << july14 << true;
    // 23:30 and 30 minutes make exactly 24:00, which is already 00:00 of the next day; one minute
    // less stays at 23:59.
    QTest::newRow("23:30 +30m: midnight is the next day")
        << july14 << at2330 << 30 << 0 << QDate(2019, 7, 15) << true;
    // 600 seconds are 00:10. Eleven minutes back is 23:59 of the day before, where a division that
    // truncates towards zero would stay on the same day.
    QTest::newRow("00:10 -11m: day before")
        << july14 << 600 << -11 << 0 << QDate(2019, 7, 13) << true;
    QTest::newRow("00:10 -10m: same day") << july14 << 600 << -10 << 0 << july14 << true;
    QTest::newRow("month end") << QDate(2019, 4, 30) << at2330 << 60 << 0 << QDate(2019, 5, 1)
                               << true;
    QTest::newRow("year end") << QDate(2019, 12, 31) << at2330 << 60 << 0 << QDate(2020, 1, 1)
                              << true;
    QTest::newRow("year start, backwards")
        << QDate(2020, 1, 1) << 1800 << -60 << 0 << QDate(2019, 12, 31) << true;
    QTest::newRow("into a leap day")
        << QDate(2024, 2, 28) << at2330 << 60 << 0 << QDate(2024, 2, 29) << true;
    QTest::newRow("past a leap day")
        << QDate(2024, 2, 29) << at2330 << 60 << 0 << QDate(2024, 3, 1) << true;
    QTest::newRow("no leap day in 2100")
        << QDate(2100, 2, 28) << at2330 << 60 << 0 << QDate(2100, 3, 1) << true;
    QTest::newRow("whole days back")
        << QDate(2019, 3, 1) << 3600 << -2 * 1440 << 0 << QDate(2019, 2, 27) << true;
    // Photos taken before the day starts belong to the night of the day before; the starting
    // minute itself belongs to the new day.
    QTest::newRow("day starts 03:00, at 02:59")
        << july14 << 2 * 3600 + 59 * 60 << 0 << 180 << QDate(2019, 7, 13) << true;
    QTest::newRow("day starts 03:00, at 03:00") << july14 << 3 * 3600 << 0 << 180 << july14 << true;
    // The shift comes first and the start of the day is compared with its result: 03:30 less an
    // hour is 02:30, which is before 03:00.
    QTest::newRow("day starts 03:00, shift into the night")
        << july14 << 3 * 3600 + 1800 << -60 << 180 << QDate(2019, 7, 13) << true;
    QTest::newRow("day starts 03:00, year's first night")
        << QDate(2020, 1, 1) << 3600 << 0 << 180 << QDate(2019, 12, 31) << true;
    // Whole days move a date without needing a time, so the result is still exact.
    QTest::newRow("no time, whole days") << july14 << -1 << 1440 << 0 << QDate(2019, 7, 15) << true;
    QTest::newRow("no time, whole days back over a year")
        << QDate(2020, 1, 1) << -1 << -1440 << 0 << QDate(2019, 12, 31) << true;
    // An hour might or might not cross midnight, which can't be told without a time. The date
    // stays, and exact turns false to say that part of the settings was not applied.
    QTest::newRow("no time, hours left out") << july14 << -1 << 60 << 0 << july14 << false;
    QTest::newRow("no time, day start left out") << july14 << -1 << 0 << 180 << july14 << false;
    // The whole day in the shift is still applied; only the start of the day is left out.
    QTest::newRow("no time, days and a day start")
        << july14 << -1 << 1440 << 180 << QDate(2019, 7, 15) << false;
    // The result stops at the last supported date instead of running into the year 10000. The flag
    // stays true, since it tells about a missing time and not about the stop.
    QTest::newRow("held at the last date")
        << QDate(9999, 12, 31) << at2330 << 60 << 0 << QDate(9999, 12, 31) << true;
    QTest::newRow("held at the first date")
        << QDate(1, 1, 1) << 0 << -60 << 0 << QDate(1, 1, 1) << true;
}

void TestClockShift::filing() {
    QFETCH(QDate, date);
    QFETCH(int, seconds);
    QFETCH(int, shift);
    QFETCH(int, dayStart);
    QFETCH(QDate, expected);
    QFETCH(bool, exact);
    // The negative filler becomes an empty optional here. The last braces take the shift first and
    // then the start of the day; both are ints, so the compiler wouldn't notice a swap.
    const FilingDate filed =
        filingDate({date.year(), date.month(), date.day()},
                   seconds < 0 ? std::nullopt : std::optional<int>(seconds), {shift, dayStart});
    QCOMPARE(QDate(filed.date.year, filed.date.month, filed.date.day), expected);
    QCOMPARE(filed.exact, exact);
}

// What the window keeps of its choices is the command line's text, and reads back the same.
void TestClockShift::textsReadBack_data() {
    QTest::addColumn<int>("shift");
    QTest::addColumn<QString>("shiftText");
    QTest::addColumn<int>("dayStart");
    QTest::addColumn<QString>("dayStartText");
    QTest::newRow("nothing") << 0 << "+0m" << 0 << "00:00";
    QTest::newRow("an hour back, a night") << -60 << "-1h" << 180 << "03:00";
    // 2 × 1440 + 210 = 3090 minutes come apart again as 2 days, 3 hours and 30 minutes.
    QTest::newRow("all parts") << 2 * 1440 + 210 << "+2d3h30m" << 23 * 60 + 59 << "23:59";
    // Parts that are zero are left out, here the hours. The start of the day is padded to two
    // digits instead.
    QTest::newRow("days and minutes back") << -(1440 + 5) << "-1d5m" << 9 * 60 + 5 << "09:05";
    // The bound itself is allowed, in the negative direction too, and the parser must accept the
    // text made from it.
    QTest::newRow("the longest shift") << -kMaxShiftMinutes << "-3660d" << 60 << "01:00";
}

void TestClockShift::textsReadBack() {
    QFETCH(int, shift);
    QFETCH(QString, shiftText);
    QFETCH(int, dayStart);
    QFETCH(QString, dayStartText);
    QCOMPARE(QString::fromStdString(clockShiftText(shift)), shiftText);
    QCOMPARE(parseClockShift(clockShiftText(shift)), std::optional<int>(shift));
    // The qualification is needed because the local QString of the same name hides the function.
    QCOMPARE(QString::fromStdString(brelk::dayStartText(dayStart)), dayStartText);
    QCOMPARE(parseDayStart(brelk::dayStartText(dayStart)), std::optional<int>(dayStart));
}

QTEST_GUILESS_MAIN(TestClockShift)
#include "test_clock_shift.moc"
