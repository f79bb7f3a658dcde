// SPDX-License-Identifier: GPL-3.0-or-later
// The sort's recorder keeps each file's journal row by the row the transfer gives back: a file
// listed twice is two rows, and files done on threads come back out of order.
#include "commands/sort_recorder.h"
#include "platform/journal/sort_journal.h"
#include "tests/support/files.h"

#include <QTest>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace brelk;

class TestSortRecorder : public QObject {
    Q_OBJECT

private slots:
    void eachOutcomeFindsItsRow_data();
    void eachOutcomeFindsItsRow();
};

void TestSortRecorder::eachOutcomeFindsItsRow_data() {
    QTest::addColumn<bool>("reversed"); // the rows' outcomes come back last row first
    QTest::addRow("in order") << false;
    QTest::addRow("out of order") << true;
}

// One source listed as rows 1 and 2, copied to two names: the names about to be given, and the
// outcomes, come back in either order, and each row gets its own copy.
void TestSortRecorder::eachOutcomeFindsItsRow() {
    QFETCH(bool, reversed);
    const testing::TestTree tree;
    QVERIFY(tree.file("src/a.jpg", "a"));
    const std::string source = tree.path("src/a.jpg");
    const std::string folder = tree.folder("dst");
    Result<std::unique_ptr<SortJournal>> opened = SortJournal::open(tree.path("journal.sqlite"));
    QVERIFY(opened);
    SortJournal& journal = *opened.value();
    const Result<std::int64_t> id =
        journal.beginSort(folder + "/", tree.path("src"), "", TransferMode::Copy);
    QVERIFY(id);
    std::vector<JournalFile> intended(2);
    for (int row = 1; row <= 2; ++row) {
        intended[static_cast<std::size_t>(row - 1)].seq = row;
        intended[static_cast<std::size_t>(row - 1)].source = source;
    }
    QVERIFY(journal.intend(id.value(), intended));

    SortRecorder recorder(journal, id.value());
    recorder.staged(1, TransferMode::Copy);
    recorder.staged(2, TransferMode::Copy);
    const std::map<std::size_t, std::string> names{{1, "a.jpg"}, {2, "a (2).jpg"}};
    std::vector<std::size_t> order{1, 2};
    if (reversed) {
        std::reverse(order.begin(), order.end());
    }
    std::vector<TransferGroup::NameComing> coming;
    for (const std::size_t row : order) {
        coming.push_back({source, folder, names.at(row), FileStamp{1, row, 1, 1, 1}, row, {}});
    }
    QVERIFY(recorder.namesComing(coming));
    const Result<std::vector<JournalFile>> naming = journal.files(id.value());
    QVERIFY(naming);
    for (const JournalFile& file : naming.value()) {
        const auto row = static_cast<std::size_t>(file.seq);
        QCOMPARE(file.fate, FileFate::Naming);
        QCOMPARE(file.destination, folder + "/" + names.at(row));
        QCOMPARE(file.destinationStamp->inode, static_cast<std::uint64_t>(row));
    }

    for (const std::size_t row : order) {
        QVERIFY(tree.file("dst/" + names.at(row), "a"));
        TransferGroup::Outcome outcome{
            source, Result<std::string>::success(folder + "/" + names.at(row)), false, {}, row};
        recorder.finished(outcome);
    }
    recorder.flush();
    QVERIFY(!recorder.takeFailure());
    const Result<std::vector<JournalFile>> done = journal.files(id.value());
    QVERIFY(done);
    QCOMPARE(done.value().size(), std::size_t(2));
    for (const JournalFile& file : done.value()) {
        QCOMPARE(file.fate, FileFate::Done);
        QCOMPARE(file.destination, folder + "/" + names.at(static_cast<std::size_t>(file.seq)));
    }
}

QTEST_GUILESS_MAIN(TestSortRecorder)
#include "test_sort_recorder.moc"
