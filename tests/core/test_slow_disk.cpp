// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/slow_disk.h"

#include <QTest>

using namespace brelk;
using namespace std::chrono_literals;

// The one rule the search, the transfer and the date readers ask: slow only past the threshold
// on average, never with nothing counted.
class TestSlowDisk : public QObject {
    Q_OBJECT
private slots:
    // Times are written as average times count, in microseconds: calls turn slow above 100 each,
    // files above 2000 each. An average of 300 is therefore fast for a file though it would be
    // slow for a call.
    void rule_data() {
        QTest::addColumn<bool>("perFile"); // slowFiles, else slowCalls
        QTest::addColumn<qint64>("spentMicros");
        QTest::addColumn<quint64>("count");
        QTest::addColumn<bool>("slow");
        QTest::newRow("calls of a local disk") << false << qint64(20 * 50) << quint64(50) << false;
        QTest::newRow("calls of a NAS") << false << qint64(1000 * 50) << quint64(50) << true;
        QTest::newRow("calls just at the threshold")
            << false << qint64(100 * 50) << quint64(50) << false;
        // 5001 over 50 calls averages 100.02, so an average cut to whole microseconds would read
        // 100 and miss it.
        QTest::newRow("calls just past it") << false << qint64(100 * 50 + 1) << quint64(50) << true;
        // A full second spent with a count of zero must still answer false, without dividing by
        // the count.
        QTest::newRow("no calls counted") << false << qint64(1'000'000) << quint64(0) << false;
        QTest::newRow("files of a local disk") << true << qint64(300 * 16) << quint64(16) << false;
        QTest::newRow("files of a NAS") << true << qint64(5000 * 16) << quint64(16) << true;
        QTest::newRow("files just at the threshold")
            << true << qint64(2000 * 16) << quint64(16) << false;
        QTest::newRow("files past it") << true << qint64(2001 * 16) << quint64(16) << true;
        QTest::newRow("no files counted") << true << qint64(1'000'000) << quint64(0) << false;
    }
    void rule() {
        QFETCH(bool, perFile);
        QFETCH(qint64, spentMicros);
        QFETCH(quint64, count);
        QFETCH(bool, slow);
        // Microseconds widen to nanoseconds without loss, so the rows at the threshold stay
        // exactly on it.
        const std::chrono::nanoseconds spent = std::chrono::microseconds(spentMicros);
        QCOMPARE(perFile ? SlowDisk::slowFiles(spent, count) : SlowDisk::slowCalls(spent, count),
                 slow);
    }
};

QTEST_GUILESS_MAIN(TestSlowDisk)
#include "test_slow_disk.moc"
