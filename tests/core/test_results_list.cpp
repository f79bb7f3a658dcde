// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/results_list.h"

#include <QTest>

#include <algorithm>
#include <random>

using brelk::ResultsList;

class TestResultsList : public QObject {
    Q_OBJECT
private slots:
    void resetWritesHeaderOnly();
    void cellsOutliveRowCount();
    void unwrittenCellsReadEmpty();
    void emptyRowClearsAllCells();
    void containsPathLooksOnlyInRange();
    void containsPathFollowsRewrites();
    void rejectsBadAddresses();
    void containsPathAgreesWithAPassOverTheRows();
};

void TestResultsList::resetWritesHeaderOnly() {
    ResultsList list;
    list.setCell(ResultsList::Path, 5, "/kept");
    list.reset();
    const char* header[] = {"№", "Файл", "Создан", "Изменен", "Расш."};
    for (int column = 0; column < ResultsList::kColumns; ++column) {
        QCOMPARE(QString::fromStdString(list.cell(column, 0)), QString::fromUtf8(header[column]));
    }
    QCOMPARE(list.cell(ResultsList::Path, 5), std::string("/kept"));
    QCOMPARE(ResultsList::kColumnWidths, (std::array<int, 5>{40, 405, 58, 58, 35}));
}

void TestResultsList::cellsOutliveRowCount() {
    ResultsList list;
    list.setRowCount(11);
    for (int row = 1; row <= 10; ++row) {
        list.setCell(ResultsList::Path, row, "/f" + std::to_string(row));
    }
    list.setRowCount(2);
    QCOMPARE(list.rowCount(), 2);
    list.setRowCount(11);
    QCOMPARE(list.cell(ResultsList::Path, 10), std::string("/f10"));
    list.setCell(ResultsList::Path, 100, "/far"); // rows beyond the shown ones can be written
    QCOMPARE(list.cell(ResultsList::Path, 100), std::string("/far"));
    QCOMPARE(list.rowCount(), 11);
}

void TestResultsList::unwrittenCellsReadEmpty() {
    ResultsList list;
    QVERIFY(list.cell(ResultsList::Extension, 1000000).empty());
    QCOMPARE(list.storedRows(), 2); // reading does not allocate
}

void TestResultsList::emptyRowClearsAllCells() {
    ResultsList list;
    for (int column = 0; column < ResultsList::kColumns; ++column) {
        list.setCell(column, 1, "x");
    }
    list.emptyRow(1);
    for (int column = 0; column < ResultsList::kColumns; ++column) {
        QVERIFY(list.cell(column, 1).empty());
    }
    QVERIFY(!list.containsPath("x", 1, 1));
}

void TestResultsList::containsPathLooksOnlyInRange() {
    ResultsList list;
    list.setCell(ResultsList::Path, 1, "/a");
    list.setCell(ResultsList::Path, 2, "/b");
    list.setCell(ResultsList::Path, 3, "/a");
    QVERIFY(list.containsPath("/a", 1, 2));
    QVERIFY(list.containsPath("/a", 2, 3));
    QVERIFY(!list.containsPath("/a", 2, 2));
    QVERIFY(!list.containsPath("/A", 1, 3)); // exact, case-sensitive
    QVERIFY(!list.containsPath("/b", 1, 0)); // an empty range
}

void TestResultsList::containsPathFollowsRewrites() {
    ResultsList list;
    list.setCell(ResultsList::Path, 1, "/old");
    list.setCell(ResultsList::Path, 1, "/new");
    QVERIFY(!list.containsPath("/old", 1, 1));
    QVERIFY(list.containsPath("/new", 1, 1));
    list.setCell(ResultsList::Path, 0, "/header"); // the header is never a listed file
    QVERIFY(!list.containsPath("/header", 0, 1));
}

void TestResultsList::rejectsBadAddresses() {
    ResultsList list;
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.cell(5, 1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.setCell(-1, 1, "x"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.setRowCount(0));
}

// The index against the plain answer, over a long run of mixed writes, rewrites, emptied rows,
// resets and questions (a fixed seed, so a failure repeats).
void TestResultsList::containsPathAgreesWithAPassOverTheRows() {
    ResultsList list;
    std::mt19937 random(20061024);
    const auto pick = [&](int bound) { return static_cast<int>(random() % bound); };
    const auto somePath = [&] { return "/p" + std::to_string(pick(40)); };
    for (int step = 0; step < 20000; ++step) {
        switch (pick(10)) {
        case 0:
            list.emptyRow(1 + pick(60));
            break;
        case 1:
            if (pick(20) == 0) {
                list.reset();
            }
            break;
        case 2:
        case 3: {
            const std::string path = somePath();
            const int first = pick(70);
            const int last = first + pick(30) - 5;
            bool expected = false;
            for (int row = std::max(first, 1); row <= last; ++row) {
                expected = expected || list.cell(ResultsList::Path, row) == path;
            }
            QCOMPARE(list.containsPath(path, first, last), expected);
            break;
        }
        default:
            list.setCell(ResultsList::Path, 1 + pick(60), pick(8) == 0 ? "" : somePath());
        }
    }
}

QTEST_GUILESS_MAIN(TestResultsList)
#include "test_results_list.moc"
