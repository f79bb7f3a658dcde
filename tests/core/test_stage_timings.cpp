// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stage_timings.h"

#include <QTest>

using namespace brelk;
using namespace std::chrono_literals;

class TestStageTimings : public QObject {
    Q_OBJECT
private slots:
    void slowDisk_data();
    void slowDisk();
};

// Each file's time in microseconds, in the order staged; 2 ms a file is slow.
void TestStageTimings::slowDisk_data() {
    QTest::addColumn<QList<int>>("micros");
    QTest::addColumn<bool>("slow");
    const QList<int> local(8, 40);
    const QList<int> nas(8, 2500);
    QTest::newRow("a local disk") << local << false;
    QTest::newRow("a NAS") << nas << true;
    QTest::newRow("too few files to say") << QList<int>(7, 2500) << false;
    QList<int> stalled = local;
    stalled[3] = 35'000; // the wait for the CPUs when the descriptor table grew
    QTest::newRow("a local disk with one long wait") << stalled << false;
    stalled[6] = 20'000;
    QTest::newRow("a local disk with two long waits") << stalled << false;
    QList<int> cached = nas;
    cached[2] = 100; // its attributes were at hand
    QTest::newRow("a NAS with one quick file") << cached << true;
    QTest::newRow("a NAS reached after local files") << local + nas << true;
    QTest::newRow("a fresh count once a count is full") << nas + QList<int>{2500} << false;
}

void TestStageTimings::slowDisk() {
    QFETCH(QList<int>, micros);
    QFETCH(bool, slow);
    StageTimings timings;
    for (const int each : micros) {
        timings.add(std::chrono::microseconds(each));
    }
    QCOMPARE(timings.slow(2ms), slow);
}

QTEST_GUILESS_MAIN(TestStageTimings)
#include "test_stage_timings.moc"
