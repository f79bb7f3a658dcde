// SPDX-License-Identifier: GPL-3.0-or-later
// A sort recorded in the journal and taken back: what comes back, what is kept and why, and a
// sort cut short by a kill taken back from what its journal holds.
#include "commands/sort_run.h"
#include "commands/undo_plan.h"
#include "commands/undo_run.h"
#include "tests/support/files.h"
#include "tests/support/journaled_sort.h"
#include "tests/support/mounts.h"
#include "text/undo_summary_text.h"

#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace brelk;

namespace {

using testing::dataOf;
using testing::JournaledHost;
using testing::QuietUndoHost;
using testing::rowsOf;

// Rows of files that are there already, by path.
ResultsList rowsAt(const std::vector<std::string>& paths) {
    ResultsList list;
    list.setRowCount(static_cast<int>(paths.size()) + 1);
    for (int row = 1; row <= static_cast<int>(paths.size()); ++row) {
        const std::string& path = paths[static_cast<std::size_t>(row - 1)];
        list.setCell(ResultsList::Path, row, path);
        list.setCell(ResultsList::Extension, row, path.substr(path.rfind('.') + 1));
    }
    return list;
}

Result<UndoSummary> undoSort(SortJournal& journal, std::int64_t id) {
    QuietUndoHost host;
    return runUndo(journal, id, host);
}

std::int64_t sortInto(SortJournal& journal, const ResultsList& list, const std::string& base,
                      TransferMode mode) {
    JournaledHost host(&journal, mode);
    const Result<SortSummary> sorted = runSortRows(list, list.rowCount(), base, {}, host);
    return sorted && sorted.value().sortId ? *sorted.value().sortId : 0;
}

std::unique_ptr<SortJournal> openJournal(const testing::TestTree& tree) {
    Result<std::unique_ptr<SortJournal>> opened =
        SortJournal::open(tree.path("state/brelk/journal.sqlite"));
    return opened ? std::move(opened.value()) : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(brelk::TransferMode)
Q_DECLARE_METATYPE(brelk::testing::DiskKind)
Q_DECLARE_METATYPE(brelk::FailureKind)

class TestUndoRun : public QObject {
    Q_OBJECT
private slots:
    void undoPutsEverythingBack_data();
    void undoPutsEverythingBack();
    void companionsComeBackUnderTheirOwnNames_data();
    void companionsComeBackUnderTheirOwnNames();
    void changedFilesAreKept_data();
    void changedFilesAreKept();
    void undoTwiceTakesNothingBackTwice();
    void killedMoveIsTakenBackFromTheJournal();
    void unwritableJournalFailsAtOpen();
    void copiesStayWhileTheirOriginalsAreGone_data();
    void copiesStayWhileTheirOriginalsAreGone();
    void chainedSortsAreUndoneNewestFirst();
    void aFolderSortedIntoItselfThreeTimes();
    void undoBeyondTheLengthOfAPath();
    void planIsNotTrustedOnceTheDiskChanged_data();
    void planIsNotTrustedOnceTheDiskChanged();
};

// A copy or a move onto the same disk or onto a FAT card, names the disk refuses and names
// that met a file there included: every source as it was, nothing of the sort left, the
// folders it made removed, the folder that was there before kept.
void TestUndoRun::undoPutsEverythingBack_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<bool>("fat");
    QTest::newRow("copy, same disk") << TransferMode::Copy << false;
    QTest::newRow("move, same disk") << TransferMode::Move << false;
    QTest::newRow("copy, to FAT") << TransferMode::Copy << true;
    QTest::newRow("move, to FAT") << TransferMode::Move << true;
}

void TestUndoRun::undoPutsEverythingBack() {
    QFETCH(TransferMode, mode);
    QFETCH(bool, fat);
    const testing::TestTree tree;
    const std::string from = tree.folder("from");
    BRELK_MAKE_DISK_IF(fat, card, testing::DiskKind::Fat32, tree.path("card"));
    const std::string base = (fat ? tree.path("card") : tree.folder("to")) + "/";
    // "jpg" was there before the sort, holding a file of the same name.
    QVERIFY(testing::makeFolders(base + "jpg"));
    QVERIFY(testing::writeFile(base + "jpg/a.jpg", "there before"));
    // A name in Latin-1 bytes; FAT through FUSE takes no name beyond ASCII.
    std::vector<std::string> names = {"a.jpg", "b:c.jpg", "d.mov"};
    if (!fat) {
        names.push_back("\xe9t\xe9.jpg");
    }
    const ResultsList list = rowsOf(from, names);
    const std::unique_ptr<SortJournal> journal = openJournal(tree);
    QVERIFY(journal);
    JournaledHost host(journal.get(), mode);
    const Result<SortSummary> sorted = runSortRows(list, list.rowCount(), base, {}, host);
    QVERIFY(sorted);
    QVERIFY2(host.failures.empty(),
             host.failures.empty()
                 ? ""
                 : (host.failures[0].source + ": " + host.failures[0].failure.describe()).c_str());
    QVERIFY(testing::exists(base + "jpg/a (2).jpg"));
    QVERIFY(testing::exists(base + "mov/d.mov"));

    const Result<JournalSort> last = lastUndoableSort(*journal);
    QVERIFY(last);
    QCOMPARE(last.value().files, static_cast<int>(names.size()));
    QuietUndoHost undoHost;
    const Result<UndoSummary> undone = runUndo(*journal, last.value().id, undoHost);
    QVERIFY(undone);
    QVERIFY(undone.value().completed);
    QVERIFY2(undone.value().kept.empty(), undoReportText(undone.value()).c_str());
    QCOMPARE(undone.value().restored + undone.value().removed, static_cast<int>(names.size()));
    for (const std::string& name : names) {
        QCOMPARE(testing::readFile(from + "/" + name), "data of " + name);
    }
    QCOMPARE(testing::readFile(base + "jpg/a.jpg"), std::string("there before"));
    QVERIFY(!testing::exists(base + "jpg/a (2).jpg"));
    QVERIFY(!testing::exists(base + "mov"));
    QVERIFY(testing::exists(base + "jpg"));
    QCOMPARE(undone.value().foldersRemoved, 1);
}

// A photo whose name was taken takes its companions to its "(n)"; undone, each is back under
// its own name (a move) or gone (a copy), and the file that was there is kept.
void TestUndoRun::companionsComeBackUnderTheirOwnNames_data() {
    undoPutsEverythingBack_data();
}

void TestUndoRun::companionsComeBackUnderTheirOwnNames() {
    QFETCH(TransferMode, mode);
    QFETCH(bool, fat);
    struct CompanionsHost : JournaledHost {
        using JournaledHost::JournaledHost;
        bool companions() const override { return true; }
    };
    const testing::TestTree tree;
    const std::string from = tree.folder("from");
    BRELK_MAKE_DISK_IF(fat, card, testing::DiskKind::Fat32, tree.path("card"));
    const std::string base = (fat ? tree.path("card") : tree.folder("to")) + "/";
    QVERIFY(testing::makeFolders(base + "jpg"));
    QVERIFY(testing::writeFile(base + "jpg/IMG_0003.jpg", "there before"));
    const std::vector<std::string> names = {"IMG_0003.jpg", "IMG_0003.xmp", "IMG_0003.jpg.xmp"};
    const ResultsList list = rowsOf(from, names);
    const std::unique_ptr<SortJournal> journal = openJournal(tree);
    QVERIFY(journal);
    CompanionsHost host(journal.get(), mode);
    const std::vector<std::string> numbered = {"IMG_0003 (2).jpg", "IMG_0003 (2).xmp",
                                               "IMG_0003 (2).jpg.xmp"};
    const Result<SortSummary> sorted = runSortRows(list, list.rowCount(), base, {}, host);
    QVERIFY(sorted && host.failures.empty());
    for (const std::string& name : numbered) {
        QVERIFY2(testing::exists(base + "jpg/" + name), name.c_str());
    }
    QCOMPARE(testing::readFile(base + "jpg/IMG_0003 (2).xmp"), std::string("data of IMG_0003.xmp"));

    const Result<UndoSummary> undone = undoSort(*journal, *sorted.value().sortId);
    QVERIFY(undone && undone.value().completed);
    QVERIFY2(undone.value().kept.empty(), undoReportText(undone.value()).c_str());
    for (const std::string& name : names) {
        QCOMPARE(testing::readFile(from + "/" + name), "data of " + name);
    }
    QCOMPARE(testing::readFile(base + "jpg/IMG_0003.jpg"), std::string("there before"));
    for (const std::string& name : numbered) {
        QVERIFY2(!testing::exists(base + "jpg/" + name), name.c_str());
    }
}

// What changed after the sort stays as it is and is named: a copy edited, a moved file whose
// path another file took meanwhile.
void TestUndoRun::changedFilesAreKept_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<int>("kind");
    QTest::newRow("copy edited") << TransferMode::Copy << int(FailureKind::ChangedSinceSort);
    QTest::newRow("moved, its path taken") << TransferMode::Move << int(FailureKind::NameTaken);
}

void TestUndoRun::changedFilesAreKept() {
    QFETCH(TransferMode, mode);
    QFETCH(int, kind);
    const testing::TestTree tree;
    const std::string from = tree.folder("from");
    const std::string base = tree.folder("to") + "/";
    const ResultsList list = rowsOf(from, {"a.jpg", "b.jpg"});
    const std::unique_ptr<SortJournal> journal = openJournal(tree);
    QVERIFY(journal);
    JournaledHost host(journal.get(), mode);
    QVERIFY(runSortRows(list, list.rowCount(), base, {}, host));
    if (mode == TransferMode::Copy) {
        QVERIFY(testing::writeFile(base + "jpg/a.jpg", "edited"));
    } else {
        QVERIFY(testing::writeFile(from + "/a.jpg", "someone else's"));
    }
    QuietUndoHost undoHost;
    const Result<UndoSummary> undone =
        runUndo(*journal, lastUndoableSort(*journal).value().id, undoHost);
    QVERIFY(undone);
    QCOMPARE(undone.value().kept.size(), std::size_t(1));
    QCOMPARE(int(undone.value().kept.front().failure.kind), kind);
    if (mode == TransferMode::Copy) {
        QCOMPARE(testing::readFile(base + "jpg/a.jpg"), std::string("edited"));
        QVERIFY(!testing::exists(base + "jpg/b.jpg"));
    } else {
        QCOMPARE(testing::readFile(from + "/a.jpg"), std::string("someone else's"));
        QCOMPARE(testing::readFile(base + "jpg/a.jpg"), std::string("data of a.jpg"));
        QCOMPARE(testing::readFile(from + "/b.jpg"), std::string("data of b.jpg"));
    }
    QCOMPARE(undone.value().foldersRemoved, 0); // "jpg" still holds the kept file
}

// A sort taken back is not taken back again: the second undo touches nothing, even a file put
// where the sorted one was.
void TestUndoRun::undoTwiceTakesNothingBackTwice() {
    const testing::TestTree tree;
    const std::string from = tree.folder("from");
    const std::string base = tree.folder("to") + "/";
    const ResultsList list = rowsOf(from, {"a.jpg"});
    const std::unique_ptr<SortJournal> journal = openJournal(tree);
    QVERIFY(journal);
    JournaledHost host(journal.get(), TransferMode::Copy);
    QVERIFY(runSortRows(list, list.rowCount(), base, {}, host));
    const std::int64_t id = lastUndoableSort(*journal).value().id;
    QuietUndoHost undoHost;
    QVERIFY(runUndo(*journal, id, undoHost));
    QVERIFY(!testing::exists(base + "jpg"));
    QVERIFY(testing::makeFolder(base + "jpg"));
    QVERIFY(testing::writeFile(base + "jpg/a.jpg", "data of a.jpg", 1'100'000'000));
    const Result<UndoSummary> again = runUndo(*journal, id, undoHost);
    QVERIFY(!again);
    QCOMPARE(again.reason().kind, FailureKind::NothingToUndo);
    QVERIFY(!lastUndoableSort(*journal));
    QVERIFY(testing::exists(base + "jpg/a.jpg"));
    const Result<std::vector<JournalSort>> sorts = journal->sorts();
    QVERIFY(sorts);
    QCOMPARE(sorts.value().size(), std::size_t(2)); // the sort and its undo, newest first
    QCOMPARE(sorts.value()[0].kind, JournalKind::Undo);
    QCOMPARE(sorts.value()[1].state, SortState::Undone);
}

// A move killed part way (SIGKILL, no chance to write anything more): the journal knew each
// file before it moved, so the undo finds every moved file (by its inode below the sort's
// folder) and puts all back; not one is lost or left in the destination.
void TestUndoRun::killedMoveIsTakenBackFromTheJournal() {
    const testing::TestTree tree;
    const std::string from = tree.folder("from");
    const std::string base = tree.folder("to") + "/";
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back(std::to_string(i) + (i % 2 == 0 ? ".jpg" : ".png"));
    }
    const ResultsList list = rowsOf(from, names);
    const std::string journalPath = tree.path("state/journal.sqlite");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        Result<std::unique_ptr<SortJournal>> opened = SortJournal::open(journalPath);
        if (!opened) {
            ::_exit(2);
        }
        JournaledHost host(opened.value().get(), TransferMode::Move);
        ::nice(19); // slow enough to be caught part way on a busy machine
        (void)runSortRows(list, list.rowCount(), base, {}, host);
        ::_exit(0);
    }
    // Killed once a good part of the files moved, and well before the end.
    for (int waited = 0; waited < 20000; ++waited) {
        if (testing::exists(from + "/1500.jpg") == false) {
            break;
        }
        ::usleep(1000);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    Result<std::unique_ptr<SortJournal>> opened = SortJournal::open(journalPath);
    QVERIFY(opened);
    SortJournal& journal = *opened.value();
    const Result<JournalSort> last = lastUndoableSort(journal);
    QVERIFY(last);
    if (WIFSIGNALED(status)) {
        QCOMPARE(last.value().state, SortState::Interrupted);
    }
    QuietUndoHost undoHost;
    const Result<UndoSummary> undone = runUndo(journal, last.value().id, undoHost);
    QVERIFY(undone);
    QVERIFY2(undone.value().kept.empty(), undoReportText(undone.value()).c_str());
    for (const std::string& name : names) {
        QCOMPARE(testing::readFile(from + "/" + name), "data of " + name);
    }
    QVERIFY(!testing::exists(base + "jpg"));
    QVERIFY(!testing::exists(base + "png"));
}

void TestUndoRun::unwritableJournalFailsAtOpen() {
    const testing::TestTree tree;
    QVERIFY(tree.file("state", "a file where the folder should be"));
    const Result<std::unique_ptr<SortJournal>> opened =
        SortJournal::open(tree.path("state/brelk/journal.sqlite"));
    QVERIFY(!opened);
    QCOMPARE(opened.reason().kind, FailureKind::JournalUnwritable);
    QCOMPARE(opened.reason().path, tree.path("state/brelk/journal.sqlite"));
}

void TestUndoRun::copiesStayWhileTheirOriginalsAreGone_data() {
    QTest::addColumn<bool>("removed");
    QTest::newRow("the card formatted") << true;
    QTest::newRow("the original edited") << false;
}

// A copy is the only copy once its original is gone (a card copied, then formatted) or has
// changed: the undo keeps it, says so beforehand, and leaves the sort undoable.
void TestUndoRun::copiesStayWhileTheirOriginalsAreGone() {
    QFETCH(bool, removed);
    const testing::TestTree tree;
    const std::string from = tree.folder("card");
    const std::string base = tree.folder("archive") + "/";
    const ResultsList list = rowsOf(from, {"a.jpg", "b.jpg", "c.jpg"});
    const std::unique_ptr<SortJournal> journal = openJournal(tree);
    QVERIFY(journal);
    const std::int64_t id = sortInto(*journal, list, base, TransferMode::Copy);
    QVERIFY(id != 0);
    for (const char* name : {"a.jpg", "b.jpg"}) {
        const std::string original = from + "/" + name;
        QVERIFY(removed ? ::unlink(original.c_str()) == 0
                        : testing::writeFile(original, "retouched", 1'100'000'000));
    }
    const Result<UndoPlan> plan = planUndo(*journal, id);
    QVERIFY(plan);
    QCOMPARE(plan.value().copiesRemoved, 1);
    QCOMPARE(plan.value().originalsGone, 2);
    QVERIFY(testing::exists(base + "jpg/a.jpg")); // the plan wrote nothing

    const Result<UndoSummary> undone = undoSort(*journal, id);
    QVERIFY(undone);
    QCOMPARE(undone.value().removed, 1);
    QCOMPARE(undone.value().kept.size(), std::size_t(2));
    for (const FailedFile& kept : undone.value().kept) {
        QCOMPARE(kept.failure.kind, FailureKind::OriginalGone);
    }
    QVERIFY(!undone.value().sortUndone);
    QCOMPARE(testing::readFile(base + "jpg/a.jpg"), std::string("data of a.jpg"));
    QCOMPARE(testing::readFile(base + "jpg/b.jpg"), std::string("data of b.jpg"));
    QVERIFY(!testing::exists(base + "jpg/c.jpg"));
    QVERIFY(canUndo(journal->sort(id).value()));
}

// SRC into INBOX, then INBOX into ARCHIVE: the older sort waits for the newer one, and each
// undo then takes back its own step, although the renames moved every file's ctime.
void TestUndoRun::chainedSortsAreUndoneNewestFirst() {
    const testing::TestTree tree;
    const std::string from = tree.folder("src");
    const std::string inbox = tree.folder("inbox") + "/";
    const std::string archive = tree.folder("archive") + "/";
    const std::vector<std::string> names = {"a.jpg", "b.jpg", "c.png"};
    const std::unique_ptr<SortJournal> journal = openJournal(tree);
    QVERIFY(journal);
    const std::int64_t first = sortInto(*journal, rowsOf(from, names), inbox, TransferMode::Move);
    const std::int64_t second =
        sortInto(*journal, rowsAt({inbox + "jpg/a.jpg", inbox + "jpg/b.jpg", inbox + "png/c.png"}),
                 archive, TransferMode::Move);
    QVERIFY(first != 0 && second != 0);
    QVERIFY(testing::exists(archive + "jpg/a.jpg"));

    const Result<UndoPlan> plan = planUndo(*journal, first);
    QVERIFY(plan);
    QCOMPARE(plan.value().laterSorts, std::vector<std::int64_t>{second});
    const Result<UndoSummary> tooEarly = undoSort(*journal, first);
    QVERIFY(tooEarly);
    QCOMPARE(tooEarly.value().kept.size(), names.size());
    QCOMPARE(tooEarly.value().kept.front().failure.kind, FailureKind::LaterSortFirst);
    QVERIFY(!tooEarly.value().sortUndone);

    const Result<UndoSummary> newer = undoSort(*journal, second);
    QVERIFY(newer);
    QVERIFY2(newer.value().sortUndone, undoReportText(newer.value()).c_str());
    const Result<UndoSummary> older = undoSort(*journal, first);
    QVERIFY(older);
    QVERIFY2(older.value().sortUndone, undoReportText(older.value()).c_str());
    QCOMPARE(older.value().restored, static_cast<int>(names.size()));
    for (const std::string& name : names) {
        QCOMPARE(testing::readFile(from + "/" + name), "data of " + name);
    }
    QVERIFY(!testing::exists(inbox + "jpg"));
    QVERIFY(!testing::exists(archive + "jpg"));
}

// A folder sorted into itself, three times: the second and third sorts leave the files where
// they are, and three undos, newest first, bring everything back.
void TestUndoRun::aFolderSortedIntoItselfThreeTimes() {
    const testing::TestTree tree;
    const std::string folder = tree.folder("photos");
    const std::unique_ptr<SortJournal> journal = openJournal(tree);
    QVERIFY(journal);
    std::vector<std::int64_t> ids;
    ids.push_back(
        sortInto(*journal, rowsOf(folder, {"a.jpg", "b.png"}), folder + "/", TransferMode::Move));
    for (int again = 0; again < 2; ++again) {
        ids.push_back(sortInto(*journal, rowsAt({folder + "/jpg/a.jpg", folder + "/png/b.png"}),
                               folder + "/", TransferMode::Move));
    }
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        QVERIFY(*id != 0);
        const Result<UndoSummary> undone = undoSort(*journal, *id);
        QVERIFY(undone);
        QVERIFY2(undone.value().kept.empty(), undoReportText(undone.value()).c_str());
    }
    QCOMPARE(testing::readFile(folder + "/a.jpg"), std::string("data of a.jpg"));
    QCOMPARE(testing::readFile(folder + "/b.png"), std::string("data of b.png"));
    QVERIFY(!testing::exists(folder + "/jpg"));
}

// Files whose folder lies deeper than one system call takes go back all the same: every level
// is reached from the one above.
void TestUndoRun::undoBeyondTheLengthOfAPath() {
    const testing::TestTree tree;
    std::string deep = tree.path("src");
    while (deep.size() < 5000) {
        deep += "/" + std::string(200, 'd');
    }
    QVERIFY(testing::makeFolders(deep));
    const std::string base = tree.folder("to") + "/";
    const std::unique_ptr<SortJournal> journal = openJournal(tree);
    QVERIFY(journal);
    const std::int64_t id =
        sortInto(*journal, rowsOf(deep, {"a.jpg", "b.jpg"}), base, TransferMode::Move);
    QVERIFY(id != 0);
    QVERIFY(testing::exists(base + "jpg/a.jpg"));
    const Result<UndoSummary> undone = undoSort(*journal, id);
    QVERIFY(undone);
    QVERIFY2(undone.value().sortUndone, undoReportText(undone.value()).c_str());
    QCOMPARE(testing::readFile(deep + "/a.jpg"), std::string("data of a.jpg"));
    QCOMPARE(testing::readFile(deep + "/b.jpg"), std::string("data of b.jpg"));
}

namespace {

// What may change between the question and the undo.
enum class AfterPlan { OriginalRemoved, OriginalReplaced, CopyRewritten, MovedReplaced, NameTaken };

} // namespace

Q_DECLARE_METATYPE(AfterPlan)

void TestUndoRun::planIsNotTrustedOnceTheDiskChanged_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<AfterPlan>("change");
    QTest::addColumn<FailureKind>("why");
    QTest::newRow("copy, its original removed")
        << TransferMode::Copy << AfterPlan::OriginalRemoved << FailureKind::OriginalGone;
    QTest::newRow("copy, its original replaced by the same bytes")
        << TransferMode::Copy << AfterPlan::OriginalReplaced << FailureKind::OriginalGone;
    QTest::newRow("copy rewritten, its size and mtime kept")
        << TransferMode::Copy << AfterPlan::CopyRewritten << FailureKind::ChangedSinceSort;
    QTest::newRow("moved file replaced")
        << TransferMode::Move << AfterPlan::MovedReplaced << FailureKind::ChangedSinceSort;
    QTest::newRow("old name taken")
        << TransferMode::Move << AfterPlan::NameTaken << FailureKind::NameTaken;
}

// The window asks, and the person may answer much later: the undo acts on the plan's
// decisions only while the disk is as the plan found it. A file changed since is kept, for
// the reason an undo without a plan would give, and the other files go back.
void TestUndoRun::planIsNotTrustedOnceTheDiskChanged() {
    QFETCH(TransferMode, mode);
    QFETCH(AfterPlan, change);
    QFETCH(FailureKind, why);
    const testing::TestTree tree;
    const std::string from = tree.folder("card");
    const std::string base = tree.folder("archive") + "/";
    const std::unique_ptr<SortJournal> journal = openJournal(tree);
    QVERIFY(journal);
    const std::int64_t id = sortInto(*journal, rowsOf(from, {"a.jpg", "b.jpg"}), base, mode);
    QVERIFY(id != 0);
    const Result<UndoPlan> plan = planUndo(*journal, id);
    QVERIFY(plan);
    QCOMPARE(mode == TransferMode::Copy ? plan.value().copiesRemoved : plan.value().putBack, 2);

    const std::string original = from + "/a.jpg";
    const std::string sorted = base + "jpg/a.jpg";
    std::string left = dataOf("a.jpg"); // what the sort's file holds after the change
    switch (change) {
    case AfterPlan::OriginalRemoved:
        QVERIFY(::unlink(original.c_str()) == 0);
        break;
    case AfterPlan::OriginalReplaced:
        // Kept beside it, so that its inode is not given to the new file.
        QVERIFY(::rename(original.c_str(), (original + ".old").c_str()) == 0);
        QVERIFY(testing::createFile(original, dataOf("a.jpg"), testing::kSortedMtime));
        break;
    case AfterPlan::CopyRewritten:
        left = dataOf("A.jpg");
        QVERIFY(testing::writeFile(sorted, left, testing::kSortedMtime));
        break;
    case AfterPlan::MovedReplaced:
        left = dataOf("A.jpg");
        QVERIFY(::rename(sorted.c_str(), (sorted + ".old").c_str()) == 0);
        QVERIFY(testing::createFile(sorted, left, testing::kSortedMtime));
        break;
    case AfterPlan::NameTaken:
        QVERIFY(testing::createFile(original, "another file", testing::kSortedMtime));
        break;
    }

    QuietUndoHost host;
    const Result<UndoSummary> undone = runUndo(*journal, plan.value(), host);
    QVERIFY(undone);
    QCOMPARE(undone.value().kept.size(), std::size_t(1));
    QCOMPARE(undone.value().kept[0].failure.kind, why);
    QCOMPARE(undone.value().kept[0].source, sorted);
    QCOMPARE(mode == TransferMode::Copy ? undone.value().removed : undone.value().restored, 1);
    QVERIFY(!undone.value().sortUndone);
    QCOMPARE(testing::readFile(sorted), left);
    QVERIFY(!testing::exists(base + "jpg/b.jpg"));
    QCOMPARE(testing::readFile(from + "/b.jpg"), dataOf("b.jpg"));
    if (change == AfterPlan::NameTaken) {
        QCOMPARE(testing::readFile(original), std::string("another file"));
    }
    QVERIFY(canUndo(journal->sort(id).value()));
}

QTEST_GUILESS_MAIN(TestUndoRun)
#include "test_undo_run.moc"
