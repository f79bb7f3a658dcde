// SPDX-License-Identifier: GPL-3.0-or-later
// A destination no file can reach, found before the sort: one box, no file touched, the window
// ready for another folder.
#include "tests/support/gui_test.h"

#include "tests/support/mounts.h"

#include <QTest>

#include <sys/stat.h>

using namespace brelk;
using namespace brelk::testing;

class TestSortPreflight : public GuiTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void unreachableDestinationIsOneBoxAndNoSort_data();
    void unreachableDestinationIsOneBoxAndNoSort();

private:
    std::unique_ptr<TestTree> dir_;
};

void TestSortPreflight::init() {
    dir_ = std::make_unique<TestTree>();
    QVERIFY(dir_->isValid());
    GuiTest::init();
}

void TestSortPreflight::cleanup() {
    GuiTest::cleanup();
    dir_.reset();
}

void TestSortPreflight::unreachableDestinationIsOneBoxAndNoSort_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // a part of the one box's text
    QTest::newRow("read-only disk") << "read-only"
                                    << "нельзя записать";
    QTest::newRow("a file in the way") << "file"
                                       << "не папка";
}

void TestSortPreflight::unreachableDestinationIsOneBoxAndNoSort() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(dir_->file("src/f" + std::to_string(i) + ".jpg", "x"));
    }
    std::unique_ptr<TestDisk> disk;
    std::string base;
    if (kind == "read-only") {
        disk = TestDisk::make(DiskKind::Tmpfs, dir_->path("disk"), 8);
        if (!disk->ready()) {
            if (disk->missing()) {
                QSKIP(disk->problem().c_str());
            }
            QFAIL(disk->problem().c_str());
        }
        QVERIFY(runTool({findTool("mount"), "-o", "remount,ro", disk->path()}).ok());
        base = disk->path() + "/Sort";
        // Root may write where the bits say no; only the disk itself refuses everyone.
        QVERIFY(::mkdir(base.c_str(), 0755) != 0);
        base = disk->path();
    } else {
        QVERIFY(dir_->file("dst", "a file where the folder should be"));
        base = dir_->path("dst/Sort");
    }
    searchAll(*form_, dir_->path("src"));
    QCOMPARE(form_->results().rowCount(), 6);
    sortInto(*form_, base);
    QCOMPARE(recorded_.errors.size(), 1);
    QVERIFY2(recorded_.errors[0].contains(reason), qPrintable(recorded_.errors[0]));
    QVERIFY(recorded_.failures.isEmpty());
    // Nothing was sorted: the list is still there to sort into another folder.
    QCOMPARE(form_->results().rowCount(), 6);
    QVERIFY(control<QToolButton>("SortBut")->isEnabled());
    QVERIFY(!control<QPushButton>("Cancel2")->isEnabled());
    QVERIFY(control<QPushButton>("FindBut")->isEnabled());
    QCOMPARE(dir_->read("src/f0.jpg"), std::string("x"));
    if (disk) {
        QVERIFY(disk->takeDown());
    }
}

QTEST_MAIN(TestSortPreflight)
#include "test_sort_preflight.moc"
