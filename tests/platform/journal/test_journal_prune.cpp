// SPDX-License-Identifier: GPL-3.0-or-later
// The journal kept small: a sort's counts come from its row however many files the journal
// holds, the retention rule keeps what it says, and a prune that can't finish keeps every sort.
#include "platform/journal/sort_journal.h"
#include "tests/support/files.h"

#include <QTest>

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

using namespace brelk;

// Checks that a sort journal gives right counts, picks the right entries to prune and survives a
// prune that fails. The journal tests let SortJournal make the tables, fill them with raw SQL over
// a second SQLite connection, then act through SortJournal and recount the rows with SQL. The rule
// itself is tested apart, on entries in memory and with a fixed clock. That order matters: the SQL
// needs tables that exist, and a damaged or locked file has to be prepared before the prune. The
// metatype declarations let the entry lists and id sets travel through Qt Test's data tables.
Q_DECLARE_METATYPE(std::vector<brelk::JournalEntry>)
Q_DECLARE_METATYPE(std::set<std::int64_t>)

namespace {

// sqlite3_exec stops at the first statement that fails, and closing the connection rolls back an
// open transaction. A script that starts with BEGIN therefore leaves nothing behind when it fails
// before its COMMIT.
bool runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed on failure too, since sqlite3_open can hand back a handle even when it reports an
    // error.
    sqlite3_close(db);
    return ok;
}

// Gives -1 when the query can't be run or returns no row, so a failed read can't pass for a count
// of 0.
std::int64_t countOf(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::int64_t count = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        count = sqlite3_column_int64(stmt, 0);
    }
    // The statement goes before its connection, because sqlite3_close refuses while one is still
    // open. Both calls accept null, so a failed open or prepare needs no branch of its own.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

// Null stands for any failure to open. Called inside QVERIFY without keeping the result, it makes
// the journal's tables and closes again at once.
std::unique_ptr<SortJournal> opened(const std::string& path, int busyWaitMs = 5000) {
    Result<std::unique_ptr<SortJournal>> journal = SortJournal::open(path, busyWaitMs);
    return journal ? std::move(journal.value()) : nullptr;
}

// A sort of `count` files in ten folders written straight into the tables, as a long history
// of sorts leaves them: fates cycle through done, identical, failed and intended, every third
// file undone. Through the journal this would take minutes.
std::string bulkSort(std::int64_t id, int count, std::int64_t started) {
    const std::string sort = std::to_string(id);
    // The sorts row names no counts, so those read later must come from what the database does as
    // the files go in. Row i = 12 shows the pattern: 12 % 4 is 0, so fate 2; 12 % 3 is 0, so
    // undone; its source folder is 1 + 12 % 10 = 3 and its destination folder 1 + 13 % 10 = 4.
    return "INSERT INTO sorts(id, kind, started, ended, base, choices, mode, state, owner) "
           "VALUES(" +
           sort + ", 0, " + std::to_string(started) +
           ", 1, '/dst/', '', 1, 1, 'gone:1');"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) "
           "INSERT INTO file_folders(sort, id, path) SELECT " +
           sort +
           ", i, '/src/folder' || i || '/' FROM n;"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(count) +
           ") INSERT INTO files(sort, seq, src_folder, src_name, mode, src_dev, src_ino, "
           "src_size, src_mtime, src_ctime, dst_folder, dst_name, fate, undo) SELECT " +
           sort +
           ", i, 1 + i % 10, 'IMG_' || i || '.JPG', 1, 1, i, 4096, i, i, 1 + (i + 1) % 10, "
           "'IMG_' || i || '.JPG', CASE i % 4 WHEN 0 THEN 2 WHEN 1 THEN 3 WHEN 2 THEN 4 "
           "ELSE 0 END, CASE WHEN i % 3 = 0 THEN 1 ELSE 0 END FROM n;";
}

JournalEntry entry(std::int64_t id, std::int64_t ageDays, bool undone = false,
                   bool running = false) {
    JournalEntry e;
    e.id = id;
    // Ages count back from the same fixed time that theRuleKeepsWhatItSays passes as now: 90 days
    // gives 1'800'000'000 - 7'776'000 = 1'792'224'000.
    e.started = 1'800'000'000 - ageDays * 86400;
    e.undone = undone;
    e.running = running;
    return e;
}

// At 400 days an undo is older than every sort in the table, so if it stays, that is due to its
// sort or to its running, not to its own age.
JournalEntry undoOf(std::int64_t id, std::int64_t sort, bool running = false) {
    JournalEntry e = entry(id, 400, false, running);
    e.kind = JournalKind::Undo;
    e.undoes = sort;
    return e;
}

} // namespace

class TestJournalPrune : public QObject {
    Q_OBJECT
private slots:
    void aLargeJournalCountsFromTheSortsRow();
    void theRuleKeepsWhatItSays_data();
    void theRuleKeepsWhatItSays();
    void aPruneRemovesTheSortsWholeAndShrinksTheJournal();
    void aBusyOrDamagedJournalKeepsEverySort_data();
    void aBusyOrDamagedJournalKeepsEverySort();
};

// The list and one sort's counts are those the rows give, kept as the rows change (an
// undo's marks, a row recorded again), without the files being counted at each read.
void TestJournalPrune::aLargeJournalCountsFromTheSortsRow() {
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    QVERIFY(opened(path));
    const int count = 200'000;
    QVERIFY(runSql(path, "BEGIN;" + bulkSort(1, count, 1'700'000'000) +
                             bulkSort(2, count / 2, 1'700'000'100) + "COMMIT;"));
    const std::unique_ptr<SortJournal> journal = opened(path);
    QVERIFY(journal);
    // Recounts the rows through a connection of its own, in the order files, undoable, undone, to
    // hold against the stored counts in `counted`.
    const auto expected = [&](std::int64_t id) {
        const std::string sort = std::to_string(id);
        return std::array<std::int64_t, 3>{
            countOf(path, "SELECT COUNT(*) FROM files WHERE sort = " + sort +
                              " AND (fate IN (1, 2) OR (fate = 3 AND mode = 1))"),
            countOf(path, "SELECT COUNT(*) FROM files WHERE sort = " + sort +
                              " AND fate IN (0, 1, 2, 3, 7) AND undo != 1"),
            countOf(path, "SELECT COUNT(*) FROM files WHERE sort = " + sort + " AND undo = 1")};
    };
    const auto counted = [&](std::int64_t id) {
        const JournalSort sort = journal->sort(id).value();
        return std::array<std::int64_t, 3>{sort.files, sort.undoable, sort.undone};
    };
    QCOMPARE(counted(1), expected(1));
    QCOMPARE(counted(2), expected(2));
    // A figure worked out by hand: with mode 1, fates 2 and 3 count as sorted, two rows in every
    // four, so 200'000 rows give 100'000.
    QCOMPARE(counted(1)[0], std::int64_t(count / 2));
    // An undo marks files, a file is recorded again: the counts follow.
    std::vector<JournalFile> marked(2);
    // 4 % 4 is 0 and 4 % 3 is 1. Marking it moves one file from undoable to undone and leaves the
    // number of sorted files alone.
    marked[0].seq = 4; // done, not undone
    marked[0].undo = UndoMark::Undone;
    // 3 % 4 is 3, so its fate is 0, and 3 % 3 is 0, so it starts undone. Kept is not undone, which
    // makes it count as undoable again.
    marked[1].seq = 3; // undone, now kept
    marked[1].undo = UndoMark::Kept;
    QVERIFY(journal->mark(1, marked));
    std::vector<JournalFile> again(1);
    // Row 8 exists already with fate 2. What the old row added to the counts has to be taken back
    // when it is replaced, or the file would count twice.
    again[0].seq = 8; // done
    again[0].source = "/src/again.jpg";
    QVERIFY(journal->intend(1, again));
    QCOMPARE(counted(1), expected(1));
    const Result<std::vector<JournalSort>> sorts = journal->sorts();
    QVERIFY(sorts);
    QCOMPARE(sorts.value().size(), std::size_t(2));
    // The list runs newest first: sort 2 started 100 seconds after sort 1.
    QCOMPARE(sorts.value()[0].id, std::int64_t(2));
    QCOMPARE(sorts.value()[0].files, static_cast<int>(expected(2)[0]));
    // Files come back in the order of seq, which starts at 1, so index 7 is the row with seq 8.
    QCOMPARE(journal->files(1).value()[7].source, std::string("/src/again.jpg"));
    QCOMPARE(journal->files(2).value()[0].source, std::string("/src/folder2/IMG_1.JPG"));
}

void TestJournalPrune::theRuleKeepsWhatItSays_data() {
    QTest::addColumn<std::vector<JournalEntry>>("entries");
    QTest::addColumn<int>("sorts");
    QTest::addColumn<int>("days");
    QTest::addColumn<std::set<std::int64_t>>("pruned");
    // All three are past 30 days, so only the number counts: 2 and 3 fill the two places and 1
    // goes.
    QTest::newRow("the newest N stay") << std::vector{entry(1, 90), entry(2, 80), entry(3, 70)} << 2
                                       << 30 << std::set<std::int64_t>{1};
    // Entry 4 fills the one place; 2 and 3, at 20 and 10 days, stay for being within the 30 days.
    QTest::newRow("and the last days'")
        << std::vector{entry(1, 90), entry(2, 20), entry(3, 10), entry(4, 5)} << 1 << 30
        << std::set<std::int64_t>{1};
    // Undone sorts take no place from the others here: 2 and 4 go, 3 and 5 fill the two places,
    // and 1 is left over.
    QTest::newRow("undone sorts go first")
        << std::vector{entry(1, 90), entry(2, 80, true), entry(3, 70), entry(4, 60, true),
                       entry(5, 50)}
        << 2 << 0 << std::set<std::int64_t>{1, 2, 4};
    QTest::newRow("undone ones stay while there is room")
        << std::vector{entry(1, 90), entry(2, 80, true), entry(3, 70)} << 3 << 0
        << std::set<std::int64_t>{};
    // Entry 2 stays as the newest though undone, yet doesn't use up the one place, so 1 stays as
    // well.
    QTest::newRow("the newest stays, also undone")
        << std::vector{entry(1, 90), entry(2, 80, true)} << 1 << 0 << std::set<std::int64_t>{};
    // Entry 3 has the one place, and the running 1 stays in addition to it.
    QTest::newRow("a running sort stays")
        << std::vector{entry(1, 90, false, true), entry(2, 80), entry(3, 70)} << 1 << 0
        << std::set<std::int64_t>{2};
    // Undos aren't counted among the sorts to keep: with one place, sort 3 stays together with its
    // undo 4.
    QTest::newRow("an undo goes with its sort")
        << std::vector{entry(1, 90), undoOf(2, 1), entry(3, 70), undoOf(4, 3)} << 1 << 0
        << std::set<std::int64_t>{1, 2};
    QTest::newRow("a running undo keeps its sort")
        << std::vector{entry(1, 90), undoOf(2, 1, true), entry(3, 70)} << 1 << 0
        << std::set<std::int64_t>{};
    QTest::newRow("an undo whose sort is gone goes")
        << std::vector{undoOf(2, 1), entry(3, 70)} << 1 << 0 << std::set<std::int64_t>{2};
}

void TestJournalPrune::theRuleKeepsWhatItSays() {
    QFETCH(std::vector<JournalEntry>, entries);
    QFETCH(int, sorts);
    QFETCH(int, days);
    QFETCH(std::set<std::int64_t>, pruned);
    QCOMPARE(prunedEntries(entries, {sorts, days}, 1'800'000'000), pruned);
}

// What a prune removes is gone whole (files, folders, levels, undos), what it keeps reads as
// before, and the file on disk gets smaller.
void TestJournalPrune::aPruneRemovesTheSortsWholeAndShrinksTheJournal() {
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    QVERIFY(opened(path));
    // Taken from the real clock, as prune is given no time to measure from; 400 days is well past
    // the 30 asked for below.
    const std::int64_t old = static_cast<std::int64_t>(std::time(nullptr)) - 400 * 86400;
    // Sort 3 is an undo of sort 1. The rows in folders and levels belong to sort 1, so that each
    // table checked below has something to lose.
    QVERIFY(runSql(path, "BEGIN;" + bulkSort(1, 100'000, old) + bulkSort(2, 100, old + 1) +
                             "INSERT INTO sorts(id, kind, undoes, started, base, choices, mode, "
                             "state, owner) VALUES(3, 1, 1, " +
                             std::to_string(old + 2) +
                             ", '/dst/', '', 1, 1, 'gone:1');"
                             "INSERT INTO folders VALUES(1, '/dst/2020', 1, 5);"
                             "INSERT INTO levels VALUES(1, '/dst', 1, 4, 0);"
                             "COMMIT;"));
    const std::unique_ptr<SortJournal> journal = opened(path);
    QVERIFY(journal);
    const std::vector<JournalFile> keptBefore = journal->files(2).value();
    // Never ended, so it must outlast the prune although the one place goes to `newest`.
    const std::int64_t running =
        journal->beginSort("/dst/", "/src", "", TransferMode::Copy).value();
    const std::int64_t newest = journal->beginSort("/dst/", "/src", "", TransferMode::Copy).value();
    QVERIFY(journal->endSort(newest, SortState::Done));
    const Result<JournalPruned> pruned = journal->prune({1, 30});
    QVERIFY(pruned);
    QCOMPARE(pruned.value().sorts, 3); // sorts 1 and 2, and the undo of 1
    // Deleted rows alone leave free pages inside an SQLite file. Less than half the size is
    // reached only if those pages are given back to the disk.
    QVERIFY2(pruned.value().bytesAfter < pruned.value().bytesBefore / 2,
             (std::to_string(pruned.value().bytesBefore) + " -> " +
              std::to_string(pruned.value().bytesAfter))
                 .c_str());
    for (const std::int64_t gone : {1, 2, 3}) {
        QCOMPARE(journal->sort(gone).reason().kind, FailureKind::NoSuchSort);
    }
    // The two sorts that stay have recorded no files or folders, so any row found here would be a
    // leftover of a pruned sort.
    for (const char* table : {"files", "file_folders", "folders", "levels"}) {
        QCOMPARE(countOf(path, std::string("SELECT COUNT(*) FROM ") + table), std::int64_t(0));
    }
    QCOMPARE(journal->sort(running).value().state, SortState::Running);
    QVERIFY(journal->sort(newest));
    QVERIFY(!keptBefore.empty());
    // A second prune finds nothing more to remove.
    QCOMPARE(journal->prune({1, 30}).value().sorts, 0);
}

void TestJournalPrune::aBusyOrDamagedJournalKeepsEverySort_data() {
    QTest::addColumn<bool>("damaged");
    QTest::newRow("locked by another program") << false;
    QTest::newRow("pages overwritten") << true;
}

void TestJournalPrune::aBusyOrDamagedJournalKeepsEverySort() {
    QFETCH(bool, damaged);
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    QVERIFY(opened(path));
    const std::int64_t old = static_cast<std::int64_t>(std::time(nullptr)) - 400 * 86400;
    // The checkpoint moves everything from the write-ahead log into the database file, so the size
    // read below covers all the rows and the junk lands on pages in use.
    QVERIFY(runSql(path, "BEGIN;" + bulkSort(1, 50'000, old) + bulkSort(2, 10, old + 1) +
                             "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);"));
    sqlite3* other = nullptr;
    if (damaged) {
        struct stat info {};
        QCOMPARE(::stat(path.c_str(), &info), 0);
        const std::string junk(256 * 1024, '\xff');
        // Opened for update, which keeps the rest of the file: the start stays whole and the
        // journal still opens, leaving the damage for the prune to meet.
        FILE* file = std::fopen(path.c_str(), "r+b");
        QVERIFY(file != nullptr);
        QCOMPARE(std::fseek(file, static_cast<long>(info.st_size) / 2, SEEK_SET), 0);
        QCOMPARE(std::fwrite(junk.data(), 1, junk.size(), file), junk.size());
        std::fclose(file);
    }
    // A wait of 200 ms, so that the locked case gives up soon and not after the default five
    // seconds.
    const std::unique_ptr<SortJournal> journal = opened(path, 200);
    QVERIFY(journal);
    if (!damaged) {
        QCOMPARE(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once and not at the first write, so the prune
        // finds it held.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Unhindered, this would remove sort 1, as sort 2 is newer and fills the one place.
    const Result<JournalPruned> pruned = journal->prune({1, 0});
    QVERIFY(!pruned);
    QVERIFY2(pruned.reason().kind ==
                 (damaged ? FailureKind::JournalDamaged : FailureKind::JournalBusy),
             (std::to_string(static_cast<int>(pruned.reason().kind)) + " errno " +
              std::to_string(pruned.reason().error))
                 .c_str());
    QCOMPARE(pruned.reason().path, path);
    if (other != nullptr) {
        // Lets go of the write lock, which the last prune of this test needs.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    // The journal is where it was, with both sorts.
    QCOMPARE(::access(path.c_str(), F_OK), 0);
    QCOMPARE(countOf(path, "SELECT COUNT(*) FROM sorts"), std::int64_t(2));
    // Files are counted only in the locked case, since junk may lie over their pages in the other.
    // With the lock gone, the same prune now removes sort 1, which shows that the lock alone had
    // stopped it.
    if (!damaged) {
        QCOMPARE(countOf(path, "SELECT COUNT(*) FROM files"), std::int64_t(50'010));
        QCOMPARE(journal->prune({1, 0}).value().sorts, 1);
    }
}

// Makes a main without a GUI, so no display is needed. The .moc file is included below because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestJournalPrune)
#include "test_journal_prune.moc"
