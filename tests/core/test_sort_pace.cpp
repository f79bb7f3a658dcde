// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sort_pace.h"

#include <QTest>

using namespace brelk;

// Pins down the progress figures of a sort: its rate in megabytes a second, the whole seconds left
// and the clock text for a number of seconds. Qt Test runs each data slot first and then calls the
// slot of the same name once a row, so the columns must agree in name and type with the QFETCH
// lines.
class TestSortPace : public QObject {
    Q_OBJECT
private slots:
    void pace_data();
    void pace();
    void clock_data();
    void clock();
};

// -1: nothing is said yet.
void TestSortPace::pace_data() {
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("left");
    // At 999 ms both answers are still withheld; the row with 1000 ms below gets both.
    QTest::newRow("too early to say") << 5 << 10 << 50'000'000ULL << 999LL << -1.0 << -1LL;
    // A megabyte is 1,000,000 bytes: 50 of them in 10 s give 5.0. Five rows took 10 s, so the
    // other five need 10 more.
    QTest::newRow("half done") << 5 << 10 << 50'000'000ULL << 10'000LL << 5.0 << 10LL;
    // Three rows in 1 s leave a third of a second for the fourth, which is shown as 1, not 0.
    QTest::newRow("a part of a second rounds up") << 3 << 4 << 0ULL << 1'000LL << 0.0 << 1LL;
    QTest::newRow("all done") << 10 << 10 << 3'000'000ULL << 2'000LL << 1.5 << 0LL;
    QTest::newRow("no row done yet: a rate, no estimate")
        << 0 << 10 << 2'000'000ULL << 2'000LL << 1.0 << -1LL;
    QTest::newRow("a long sort") << 1 << 1'000'000 << 0ULL << 2'000LL << 0.0 << 1'999'998LL;
}

void TestSortPace::pace() {
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(qulonglong, bytes);
    QFETCH(qint64, elapsedMs);
    QFETCH(double, rate);
    QFETCH(qint64, left);
    const SortPace pace{done, total, bytes, elapsedMs};
    const std::optional<double> megabytes = megabytesPerSecond(pace);
    QCOMPARE(megabytes.has_value(), rate >= 0);
    if (megabytes) {
        QCOMPARE(*megabytes, rate);
    }
    // A missing estimate becomes -1, which cannot be mistaken for the 0 of a finished sort.
    QCOMPARE(secondsLeft(pace).value_or(-1), left);
}

void TestSortPace::clock_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds") << 7LL << ":"
                             << "0:07";
    QTest::newRow("minutes") << 725LL << ":"
                             << "12:05";
    QTest::newRow("hours") << 3723LL << ":"
                           << "1:02:03";
    // Hours are the largest unit: 90,000 / 3600 = 25, with no wrap at a day.
    QTest::newRow("a day and more") << 90'000LL << ":"
                                    << "25:00:00";
    QTest::newRow("the locale's separator") << 61LL << "."
                                            << "1.01";
    QTest::newRow("negative counts as zero") << -5LL << ":"
                                             << "0:00";
}

void TestSortPace::clock() {
    QFETCH(qint64, seconds);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(clockText(seconds, separator.toStdString())), text);
}

QTEST_GUILESS_MAIN(TestSortPace)
#include "test_sort_pace.moc"
