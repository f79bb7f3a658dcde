// SPDX-License-Identifier: GPL-3.0-or-later
// The keeper of the date readers: a reader that crashes, hangs, lies or runs out of memory costs
// its file's date and nothing more, and the sort can always stop while one hangs.
#include "core/debug_log.h"
#include "platform/dates/date_readers.h"
#include "platform/posix/usable_cores.h"
#include "tests/support/files.h"

#include <QTest>

#include <chrono>
#include <mutex>
#include <sched.h>

using namespace brelk;
using brelk::testing::TestTree;
using brelk::testing::writeFile;

Q_DECLARE_METATYPE(brelk::TakenOutcome)

namespace {

// The debug lines of one area, kept while it is set; the readers write them from their threads.
class KeptDebugLines final : public DebugSink {
public:
    KeptDebugLines(DebugArea area, bool on) : area_(area), on_(on) { setDebugSink(this); }
    ~KeptDebugLines() override { setDebugSink(nullptr); }
    KeptDebugLines(const KeptDebugLines&) = delete;
    KeptDebugLines& operator=(const KeptDebugLines&) = delete;

    bool enabled(DebugArea area) const override { return on_ && area == area_; }
    void write(DebugArea area, std::string_view line) override {
        const std::lock_guard lock(mutex_);
        lines_.push_back(QString::number(static_cast<int>(area)) + ": " +
                         QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    QStringList lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    DebugArea area_;
    bool on_;
    mutable std::mutex mutex_;
    QStringList lines_;
};

DateReaderOptions misbehavingReaders() {
    DateReaderOptions options;
    options.program = MISBEHAVING_READER;
    options.readers = 1;
    options.maxReaders = 1;
    options.cpuPerFile = std::chrono::milliseconds(300);
    options.wallPerFile = std::chrono::milliseconds(2000);
    return options;
}

bool always() {
    return true;
}

// The calling thread kept to one of the CPUs it may run on, and the threads it starts with it,
// until the end of the scope.
class OneCpu {
public:
    OneCpu() {
        CPU_ZERO(&before_);
        kept_ = ::sched_getaffinity(0, sizeof before_, &before_) == 0;
        int first = 0;
        while (kept_ && !CPU_ISSET(first, &before_)) {
            ++first;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        kept_ = kept_ && ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCpu() {
        if (kept_) {
            ::sched_setaffinity(0, sizeof before_, &before_);
        }
    }
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;
    bool kept() const { return kept_; }

private:
    cpu_set_t before_;
    bool kept_ = false;
};

} // namespace

class TestDateReaders : public QObject {
    Q_OBJECT
private slots:
    void aFailingReaderCostsOneFile_data();
    void aFailingReaderCostsOneFile();
    void workPastItsCpuTime_data();
    void workPastItsCpuTime();
    void aKilledReaderIsToldWhenAsked_data();
    void aKilledReaderIsToldWhenAsked();
    void oneReaderPerCoreItMayUse();
    void stopWhileAReaderHangs();
    void noReaderProgram();
    void aRowWhosePathChanged();
    void readsAheadInTheOrderGiven();
};

void TestDateReaders::aFailingReaderCostsOneFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<TakenOutcome>("expected");
    QTest::newRow("crash") << QByteArray("CRASH") << TakenOutcome::Unreadable;
    QTest::newRow("endless wait: past its wall-clock time")
        << QByteArray("WAIT") << TakenOutcome::Unreadable;
    QTest::newRow("an answer not asked for") << QByteArray("GARBAGE") << TakenOutcome::Unreadable;
// A sanitizer's shadow memory leaves no room for a memory limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    QTest::newRow("more memory than allowed") << QByteArray("MEMORY") << TakenOutcome::Unreadable;
#endif
    QTest::newRow("a sound file") << QByteArray("DATE 2001-02-03") << TakenOutcome::Date;
    QTest::newRow("a file without a date") << QByteArray("nothing") << TakenOutcome::None;
}

// The file before and after it are read all the same, by a new reader where it was needed.
void TestDateReaders::aFailingReaderCostsOneFile() {
    QFETCH(QByteArray, content);
    QFETCH(TakenOutcome, expected);
    const TestTree tree;
    QVERIFY(writeFile(tree.path("before"), "DATE 1999-12-31"));
    QVERIFY(writeFile(tree.path("file"), content.toStdString()));
    QVERIFY(writeFile(tree.path("after"), "DATE 2024-02-29"));
    DateReaders readers(misbehavingReaders());
    readers.expect(1, tree.path("before"));
    readers.expect(2, tree.path("file"));
    readers.expect(3, tree.path("after"));
    QCOMPARE(readers.take(1, tree.path("before"), always),
             TakenDate::of({1999, 12, 31}, TakenFrom::Exif));
    const std::optional<TakenDate> date = readers.take(2, tree.path("file"), always);
    QVERIFY(date);
    QCOMPARE(date->outcome, expected);
    QCOMPARE(readers.take(3, tree.path("after"), always),
             TakenDate::of({2024, 2, 29}, TakenFrom::Exif));
    QCOMPARE(readers.readersStarted(), expected == TakenOutcome::Unreadable ? 2 : 1);
}

void TestDateReaders::workPastItsCpuTime_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("endless work") << QByteArray("SPIN");
    QTest::newRow("endless work, its timers and CPU limit switched off first")
        << QByteArray("UNLIMIT");
}

// Ended at its CPU time, long before its wall-clock time: the limit is kept outside the reader.
void TestDateReaders::workPastItsCpuTime() {
    QFETCH(QByteArray, content);
    const TestTree tree;
    QVERIFY(writeFile(tree.path("spins"), content.toStdString()));
    QVERIFY(writeFile(tree.path("after"), "DATE 2024-02-29"));
    DateReaderOptions options = misbehavingReaders();
    options.wallPerFile = std::chrono::minutes(10);
    DateReaders readers(options);
    const auto began = std::chrono::steady_clock::now();
    QCOMPARE(readers.take(1, tree.path("spins"), always), TakenDate::unreadable());
    QVERIFY(std::chrono::steady_clock::now() - began < std::chrono::minutes(1));
    QCOMPARE(readers.take(2, tree.path("after"), always),
             TakenDate::of({2024, 2, 29}, TakenFrom::Exif));
    QCOMPARE(readers.readersStarted(), 2);
}

void TestDateReaders::aKilledReaderIsToldWhenAsked_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("by default") << false;
    QTest::newRow("the dates' lines on") << true;
}

// A developer who turns the dates' lines on sees a reader started and one killed past its CPU
// time, with the file it cost; with them off, nothing is written.
void TestDateReaders::aKilledReaderIsToldWhenAsked() {
    QFETCH(bool, on);
    const TestTree tree;
    QVERIFY(writeFile(tree.path("spins"), "SPIN"));
    const KeptDebugLines kept(DebugArea::Dates, on);
    {
        DateReaders readers(misbehavingReaders());
        QCOMPARE(readers.take(1, tree.path("spins"), always), TakenDate::unreadable());
    }
    const QStringList lines = kept.lines();
    if (!on) {
        QCOMPARE(lines, QStringList());
        return;
    }
    const QString dates = QString::number(static_cast<int>(DebugArea::Dates)) + ": ";
    QVERIFY2(lines.size() == 2, qPrintable(lines.join('\n')));
    QVERIFY2(lines[0].startsWith(dates + "date reader ") &&
                 lines[0].endsWith(" started and locked down"),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(" killed: no answer within its time limits (CPU 300 ms, wall 2000 "
                               "ms)") &&
                 lines[1].endsWith("unreadable: " + QString::fromStdString(tree.path("spins"))),
             qPrintable(lines[1]));
}

// Kept to one CPU (taskset, a cpuset), the sort starts one reader, not one per core of the
// machine: files that wait do not make it start more while it is not waiting for them.
void TestDateReaders::oneReaderPerCoreItMayUse() {
    const TestTree tree;
    DateReaderOptions options = misbehavingReaders();
    options.readers = 0;
    options.maxReaders = 0;
    options.wallPerFile = std::chrono::minutes(1);
    const OneCpu oneCpu;
    QVERIFY(oneCpu.kept());
    QCOMPARE(usableCores(), std::size_t{1});
    DateReaders readers(options);
    for (std::uint64_t key = 1; key <= 4; ++key) {
        const std::string path = tree.path("waits" + std::to_string(key));
        QVERIFY(writeFile(path, "WAIT"));
        readers.expect(key, path);
    }
    QTRY_VERIFY(readers.readersStarted() >= 1);
    QTest::qWait(500); // time for more to start, were there more
    QCOMPARE(readers.readersStarted(), 1);
}

// "Отмена" while a reader waits without end: the wait ends at once, not at the reader's limit.
void TestDateReaders::stopWhileAReaderHangs() {
    const TestTree tree;
    QVERIFY(writeFile(tree.path("hangs"), "WAIT"));
    DateReaderOptions options = misbehavingReaders();
    options.wallPerFile = std::chrono::minutes(10);
    const auto began = std::chrono::steady_clock::now();
    {
        DateReaders readers(options);
        int asked = 0;
        QVERIFY(!readers.take(1, tree.path("hangs"), [&] { return ++asked < 3; }));
        QCOMPARE(asked, 3);
    } // and the hanging reader is ended with them
    QVERIFY(std::chrono::steady_clock::now() - began < std::chrono::minutes(1));
}

void TestDateReaders::noReaderProgram() {
    const TestTree tree;
    QVERIFY(writeFile(tree.path("photo.jpg"), "DATE 2001-02-03"));
    DateReaderOptions options = misbehavingReaders();
    options.program = tree.path("no-such-reader");
    DateReaders readers(options);
    QCOMPARE(readers.take(1, tree.path("photo.jpg"), always), TakenDate::unreadable());
}

// A row rewritten after it was queued is read from the path it has when its date is taken.
void TestDateReaders::aRowWhosePathChanged() {
    const TestTree tree;
    QVERIFY(writeFile(tree.path("old"), "DATE 2001-02-03"));
    QVERIFY(writeFile(tree.path("new"), "DATE 2011-12-13"));
    DateReaders readers(misbehavingReaders());
    readers.expect(7, tree.path("old"));
    QCOMPARE(readers.take(7, tree.path("new"), always),
             TakenDate::of({2011, 12, 13}, TakenFrom::Exif));
    QCOMPARE(readers.pending(), std::size_t{0});
}

// Rows queued ahead are each read once, whatever order they are taken in.
void TestDateReaders::readsAheadInTheOrderGiven() {
    const TestTree tree;
    constexpr int kFiles = 40;
    DateReaderOptions options = misbehavingReaders();
    options.readers = 3;
    options.maxReaders = 3;
    DateReaders readers(options);
    const auto path = [&](int i) { return tree.path(QStringLiteral("f%1").arg(i).toStdString()); };
    for (int i = 1; i <= kFiles; ++i) {
        const QString date =
            QStringLiteral("DATE 2001-01-%1").arg(std::min(i, 28), 2, 10, QChar('0'));
        QVERIFY(writeFile(path(i), date.toStdString()));
        readers.expect(static_cast<std::uint64_t>(i), path(i));
    }
    for (int i = kFiles; i >= 1; --i) {
        QCOMPARE(readers.take(static_cast<std::uint64_t>(i), path(i), always),
                 TakenDate::of({2001, 1, std::min(i, 28)}, TakenFrom::Exif));
    }
    QCOMPARE(readers.pending(), std::size_t{0});
    QCOMPARE(readers.readersStarted(), 3);
}

QTEST_GUILESS_MAIN(TestDateReaders)
#include "test_date_readers.moc"
