// SPDX-License-Identifier: GPL-3.0-or-later
// The window while a slow stick syncs or is read: "Отмена" is answered at once, not once the
// sync or the read is done. The stick is ext4 on a loop device over a file served by
// brelk_pullable_file, whose every flush takes 1.5 s (each sync of the disk takes seconds, as on
// a cheap USB stick) or every read 1 s.
#include "tests/support/gui_fixture.h"

#include "forms/stop_flag.h"
#include "tests/support/mounts.h"
#include "tests/support/pullable_disk.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <dirent.h>
#include <unistd.h>

using namespace brelk;
using namespace brelk::testing;

namespace {

// 2006-10-24 12:00 UTC.
constexpr std::time_t kOctober2006 = 1161691200;
constexpr long kFlushMilliseconds = 1500;
constexpr long kReadMilliseconds = 1000;

// The names in `folder`, but for the hidden temporaries.
int namesIn(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int names = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        names += name != "." && name != ".." && name.rfind(".brelk", 0) != 0 ? 1 : 0;
    }
    ::closedir(dir);
    return names;
}

} // namespace

class TestSlowStick : public QObject {
    Q_OBJECT
private slots:
    void cancelIsAnsweredDuringTheSync_data();
    void cancelIsAnsweredDuringTheSync();
    void searchCancelIsAnsweredDuringARead();
};

#define BRELK_NEEDS_LOOP_DISKS()                                                                   \
    do {                                                                                           \
        if (::geteuid() != 0) {                                                                    \
            QSKIP("a loop device and a mount need root");                                          \
        }                                                                                          \
        if (findTool("mkfs.ext4").empty() || findTool("losetup").empty()) {                        \
            QSKIP("needs mkfs.ext4 and losetup");                                                  \
        }                                                                                          \
    } while (false)

void TestSlowStick::cancelIsAnsweredDuringTheSync_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("atRow"); // the click is posted once the sort shows this row
    QTest::addColumn<int>("copied");
    QTest::addColumn<QString>("summary");
    // Every row staged: the click comes while the last files wait for their sync, and the sort
    // still ends as done.
    QTest::newRow("during the sync at the end") << 5 << 4 << 5 << "Скопировано 5 файлов";
    // The second group waits for the first one's sync: the sort ends after that group, and
    // says what it did not do.
    QTest::newRow("during a group's sync")
        << 2100 << 1999 << 2000 << "Скопировано 2000 файлов; Не сделано: 100";
}

void TestSlowStick::cancelIsAnsweredDuringTheSync() {
    QFETCH(int, files);
    QFETCH(int, atRow);
    QFETCH(int, copied);
    QFETCH(QString, summary);
    BRELK_NEEDS_LOOP_DISKS();
    TestTree tree;
    QVERIFY(tree.isValid());
    PullableDisk stick(tree.folder("stick"), BRELK_PULLABLE_FILE, kFlushMilliseconds);
    const std::string problem = stick.make();
    QVERIFY2(problem.empty(), problem.c_str());
    stick.slow();
    for (int i = 0; i < files; ++i) {
        std::string name = "src/f";
        name += std::to_string(i) + ".jpg";
        QVERIFY(tree.file(name, "x", kOctober2006));
    }
    Recorded recorded;
    const std::unique_ptr<TForm1> form = makeMainWindow(recorded);
    searchAll(*form, tree.path("src"));
    QCOMPARE(form->results().rowCount(), files + 1);

    // Once the sort has shown `atRow` (the next row is being done), a click on "Отмена" is posted
    // to come 300 ms later: by then the sort waits for a sync of the stick, which takes seconds.
    QElapsedTimer posted;
    qint64 answeredAfter = -1;
    bool disabledAtOnce = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!posted.isValid() && control<QProgressBar>(*form, "ProgressBar1")->value() == atRow) {
            posted.start();
            QTimer::singleShot(300, this, [&] {
                answeredAfter = posted.elapsed() - 300;
                QTest::mouseClick(control<QPushButton>(*form, "Cancel2"), Qt::LeftButton);
                disabledAtOnce =
                    StopRequested && !control<QPushButton>(*form, "Cancel2")->isEnabled();
            });
        }
    });
    watch.start(0);
    sortInto(*form, stick.path());
    watch.stop();
    QTRY_VERIFY(answeredAfter >= 0); // before the change, only once the sort has ended
    qInfo("\"Отмена\" answered %lld ms after it was due", static_cast<long long>(answeredAfter));
    // A person sees 100 ms; the bound leaves room for a loaded machine, far below a sync.
    QVERIFY2(answeredAfter < 500, QByteArray::number(answeredAfter).constData());
    QVERIFY(disabledAtOnce); // the sort was still running, and the click stopped it
    // The stop changed nothing of what the sort counts: every name counted is on the stick.
    const std::string folder = stick.path() + "/2006";
    QCOMPARE(namesIn(folder), copied);
    QCOMPARE(control<QLabel>(*form, "Label4")->text(), summary);
}

// The search waits for folders its workers read ahead: on a stick read for the first time, each
// takes a read of a second.
void TestSlowStick::searchCancelIsAnsweredDuringARead() {
    BRELK_NEEDS_LOOP_DISKS();
    TestTree tree;
    QVERIFY(tree.isValid());
    PullableDisk stick(tree.folder("stick"), BRELK_PULLABLE_FILE, 0, kReadMilliseconds);
    const std::string problem = stick.make();
    QVERIFY2(problem.empty(), problem.c_str());
    for (int i = 0; i < 20; ++i) {
        std::string folder = stick.path() + "/d";
        folder += std::to_string(i);
        QVERIFY(makeFolder(folder));
        QVERIFY(createFile(folder + "/f.jpg", "x", kOctober2006));
    }
    // Nothing of it in memory any more: every folder is read from the stick.
    const std::string again = stick.plugBackIn();
    QVERIFY2(again.empty(), again.c_str());
    stick.slow();
    Recorded recorded;
    const std::unique_ptr<TForm1> form = makeMainWindow(recorded);
    QElapsedTimer posted;
    qint64 answeredAfter = -1;
    bool stopped = false;
    // Posted as the search begins, to come 100 ms into the first read.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!posted.isValid() && control<QPushButton>(*form, "cancel1")->isEnabled()) {
            posted.start();
            QTimer::singleShot(100, this, [&] {
                answeredAfter = posted.elapsed() - 100;
                QTest::mouseClick(control<QPushButton>(*form, "cancel1"), Qt::LeftButton);
                stopped = StopRequested;
            });
        }
    });
    watch.start(0);
    searchAll(*form, stick.path());
    watch.stop();
    QTRY_VERIFY(answeredAfter >= 0);
    qInfo("\"Отмена\" answered %lld ms after it was due", static_cast<long long>(answeredAfter));
    QVERIFY2(answeredAfter < 500, QByteArray::number(answeredAfter).constData());
    QVERIFY(stopped);
    QCOMPARE(form->results().rowCount(), 2); // a stopped search leaves the list empty
}

QTEST_MAIN(TestSlowStick)
#include "test_slow_stick.moc"
