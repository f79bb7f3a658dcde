// SPDX-License-Identifier: GPL-3.0-or-later
// A camera whose clock or zone moved shows a file seen before at a time whole quarter hours away.
#include "core/shifted_clock.h"

#include <QTest>

using namespace brelk;

// The rows hold distances and the verdict each must get; the test body turns every distance into
// pairs of nanosecond times around two bases.
class TestShiftedClock : public QObject {
    Q_OBJECT
private slots:
    void quarterHoursWithinADay_data();
    void quarterHoursWithinADay();
};

void TestShiftedClock::quarterHoursWithinADay_data() {
    QTest::addColumn<qint64>("apartSeconds");
    QTest::addColumn<qint64>("extraNs"); // below the second, on one side only
    QTest::addColumn<bool>("matches");
    QTest::newRow("the same time") << qint64(0) << qint64(0) << true;
    // The fraction is dropped before comparing, so even one nanosecond short of a full second
    // still counts as zero seconds apart.
    QTest::newRow("the same second, other nanoseconds") << qint64(0) << qint64(999'999'999) << true;
    QTest::newRow("an hour (summer time)") << qint64(3600) << qint64(0) << true;
    QTest::newRow("an hour back") << qint64(-3600) << qint64(0) << true;
    QTest::newRow("half an hour (India)") << qint64(1800) << qint64(0) << true;
    QTest::newRow("a quarter hour (Nepal)") << qint64(-900) << qint64(0) << true;
    QTest::newRow("nine hours (Tokyo)") << qint64(9 * 3600) << qint64(0) << true;
    QTest::newRow("a whole day") << qint64(24 * 3600) << qint64(0) << true;
    // This is 97 quarter hours, a whole multiple of 900 s, so only the one-day bound rules it out;
    // 96 of them, the row above, still match.
    QTest::newRow("a day and a quarter hour") << qint64(24 * 3600 + 900) << qint64(0) << false;
    QTest::newRow("a second") << qint64(1) << qint64(0) << false;
    QTest::newRow("an hour and a second") << qint64(3601) << qint64(0) << false;
    QTest::newRow("seven minutes") << qint64(420) << qint64(0) << false;
}

void TestShiftedClock::quarterHoursWithinADay() {
    QFETCH(qint64, apartSeconds);
    QFETCH(qint64, extraNs);
    QFETCH(bool, matches);
    constexpr std::int64_t second = 1'000'000'000;
    // The second base lies a day before 1970, where rounding matters: with 999'999'999 ns added it
    // is -86399.000000001 s, which must round down to -86400; cutting toward zero would give
    // -86399 and lose the match.
    for (const std::int64_t base :
         {std::int64_t{1'700'000'000} * second, -std::int64_t{86'400} * second}) {
        const std::int64_t other = base + apartSeconds * second + extraNs;
        QCOMPARE(sameTimeOrShiftedClock(base, other), matches);
        // The answer may not depend on which time was seen first.
        QCOMPARE(sameTimeOrShiftedClock(other, base), matches);
    }
}

QTEST_APPLESS_MAIN(TestShiftedClock)
#include "test_shifted_clock.moc"
