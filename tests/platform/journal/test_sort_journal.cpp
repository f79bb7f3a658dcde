// SPDX-License-Identifier: GPL-3.0-or-later
// The sorts' journal as a database: what it reads back is whole or a failure, failures keep
// their kind, a journal of the last release is brought up to this one, a damaged one is set
// aside, and one undo of a sort at a time.
#include "platform/desktop/locale_settings.h"
#include "platform/journal/sort_journal.h"
#include "tests/support/files.h"

#include <QLocale>
#include <QTest>

#include <sqlite3.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace brelk;

namespace {

// Runs SQL on the journal file as another program would; false if any of it failed.
bool runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The journal of the release before version 2, as it wrote its tables.
constexpr const char* kVersion0 = R"(
CREATE TABLE sorts(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, undoes INTEGER NOT NULL
    DEFAULT 0, started INTEGER NOT NULL, ended INTEGER NOT NULL DEFAULT 0, base BLOB NOT NULL,
    choices TEXT NOT NULL, mode INTEGER NOT NULL, state INTEGER NOT NULL, owner TEXT NOT NULL);
CREATE TABLE files(sort INTEGER NOT NULL, seq INTEGER NOT NULL, source BLOB NOT NULL,
    mode INTEGER NOT NULL, src_dev INTEGER, src_ino INTEGER, src_size INTEGER,
    src_mtime INTEGER, src_ctime INTEGER, destination BLOB NOT NULL DEFAULT x'',
    dst_dev INTEGER, dst_ino INTEGER, dst_size INTEGER, dst_mtime INTEGER, dst_ctime INTEGER,
    fate INTEGER NOT NULL, reason TEXT NOT NULL DEFAULT '', PRIMARY KEY(sort, seq)) WITHOUT ROWID;
CREATE TABLE folders(sort INTEGER NOT NULL, path BLOB NOT NULL, dev INTEGER NOT NULL,
    ino INTEGER NOT NULL);
INSERT INTO sorts VALUES(1, 0, 0, 1700000000, 1700000100, '/dst/', 'by extension', 1, 1, 'x:1');
INSERT INTO files VALUES(1, 1, '/src/a.jpg', 1, 1, 10, 3, 5, 6, '/dst/jpg/a.jpg', 1, 10, 3, 5, 7,
    2, '');
INSERT INTO files VALUES(1, 2, '/src/b.jpg', 1, 1, 11, 3, 5, 6, '/dst/jpg/b.jpg', 1, 11, 3, 5, 7,
    5, '');
INSERT INTO files VALUES(1, 3, '/src/c.jpg', 1, 1, 12, 3, 5, 6, '/dst/jpg/c.jpg', 1, 12, 3, 5, 7,
    6, 'changed since the sort: /dst/jpg/c.jpg');
INSERT INTO sorts VALUES(2, 1, 1, 1700000200, 1700000300, '/dst/', 'by extension', 1, 1, 'x:1');
)";

// The journal of version 2, as it wrote its tables: whole paths in every row.
constexpr const char* kVersion2 = R"(
CREATE TABLE sorts(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, undoes INTEGER NOT NULL
    DEFAULT 0, started INTEGER NOT NULL, ended INTEGER NOT NULL DEFAULT 0, base BLOB NOT NULL,
    choices TEXT NOT NULL, mode INTEGER NOT NULL, state INTEGER NOT NULL, owner TEXT NOT NULL,
    source BLOB NOT NULL DEFAULT x'');
CREATE TABLE files(sort INTEGER NOT NULL, seq INTEGER NOT NULL, source BLOB NOT NULL,
    mode INTEGER NOT NULL, src_dev INTEGER, src_ino INTEGER, src_size INTEGER,
    src_mtime INTEGER, src_ctime INTEGER, destination BLOB NOT NULL DEFAULT x'',
    dst_dev INTEGER, dst_ino INTEGER, dst_size INTEGER, dst_mtime INTEGER, dst_ctime INTEGER,
    fate INTEGER NOT NULL, reason TEXT NOT NULL DEFAULT '', fail_kind TEXT, fail_step TEXT,
    fail_errno INTEGER, fail_path BLOB, undo INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY(sort, seq)) WITHOUT ROWID;
CREATE TABLE folders(sort INTEGER NOT NULL, path BLOB NOT NULL, dev INTEGER NOT NULL,
    ino INTEGER NOT NULL);
CREATE TABLE levels(sort INTEGER NOT NULL, path BLOB NOT NULL, dev INTEGER NOT NULL,
    ino INTEGER NOT NULL, link INTEGER NOT NULL, PRIMARY KEY(sort, path)) WITHOUT ROWID;
CREATE INDEX files_by_source ON files(source);
CREATE INDEX sorts_by_undoes ON sorts(undoes);
INSERT INTO sorts VALUES(1, 0, 0, 1700000000, 1700000100, '/dst/', 'by date', 1, 1, 'x:1', '/src');
INSERT INTO files VALUES(1, 1, '/src/a.jpg', 1, 1, 10, 3, 5, 6, '/dst/2023/a.jpg', 1, 10, 3, 5, 7,
    2, '', NULL, NULL, NULL, NULL, 0);
INSERT INTO files VALUES(1, 2, x'2f7372632f6eff2e6a7067', 1, 1, 11, 3, 5, 6, '/dst/2023/b.jpg', 1,
    11, 3, 5, 7, 2, '', NULL, NULL, NULL, NULL, 1);
INSERT INTO files VALUES(1, 3, '/top.jpg', 0, 1, 12, 3, 5, 6, '', NULL, NULL, NULL, NULL, NULL,
    4, '', 'no space', 'making folder', 28, '/dst/2023/top.jpg', 0);
INSERT INTO files VALUES(1, 4, 'bare', 1, 1, 13, 3, 5, 6, '/dst/2022/bare', 1, 13, 3, 5, 7, 1, '',
    NULL, NULL, NULL, NULL, 2);
INSERT INTO folders VALUES(1, '/dst/2023', 1, 40);
INSERT INTO sorts VALUES(2, 0, 0, 1700000200, 1700000300, '/dst2/', 'by date', 1, 1, 'x:1',
    '/dst/2023');
INSERT INTO files VALUES(2, 1, '/dst/2023/a.jpg', 1, 1, 10, 3, 5, 7, '/dst2/a.jpg', 1, 10, 3, 5, 8,
    2, '', NULL, NULL, NULL, NULL, 0);
PRAGMA user_version = 2;
)";

// Version 4's counting triggers (those of version 3 too), as that release made them.
constexpr const char* kVersion4Triggers = R"(
DROP TRIGGER files_counted;
DROP TRIGGER files_recounted;
CREATE TRIGGER files_counted AFTER INSERT ON files BEGIN
    UPDATE sorts SET
        sorted = sorted + (NEW.fate IN (1, 2) OR (NEW.fate = 3 AND NEW.mode = 1)),
        undoable = undoable + (NEW.fate IN (0, 1, 2, 3, 7) AND NEW.undo != 1),
        undone = undone + (NEW.undo = 1)
    WHERE id = NEW.sort;
END;
CREATE TRIGGER files_recounted AFTER UPDATE OF fate, mode, undo ON files BEGIN
    UPDATE sorts SET
        sorted = sorted + (NEW.fate IN (1, 2) OR (NEW.fate = 3 AND NEW.mode = 1))
                        - (OLD.fate IN (1, 2) OR (OLD.fate = 3 AND OLD.mode = 1)),
        undoable = undoable + (NEW.fate IN (0, 1, 2, 3, 7) AND NEW.undo != 1)
                            - (OLD.fate IN (0, 1, 2, 3, 7) AND OLD.undo != 1),
        undone = undone + (NEW.undo = 1) - (OLD.undo = 1)
    WHERE id = NEW.sort;
END;
PRAGMA user_version = 4;
)";

// The journal's user_version, or -1.
int versionOf(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int version = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        version = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return version;
}

std::unique_ptr<SortJournal> opened(const std::string& path) {
    Result<std::unique_ptr<SortJournal>> journal = SortJournal::open(path);
    return journal ? std::move(journal.value()) : nullptr;
}

} // namespace

class TestSortJournal : public QObject {
    Q_OBJECT
private slots:
    void failuresComeBackAsTheyWere();
    void aJournalOfTheLastReleaseIsBroughtUp();
    void aJournalOfVersion2IsBroughtUp();
    void aJournalOfVersion3IsBroughtUp();
    void aJournalOfVersion4IsBroughtUp();
    void aNewerJournalIsRefused();
    void damagedJournalsAreToldAndSetAside_data();
    void damagedJournalsAreToldAndSetAside();
    void aReadCutShortFailsWhole();
    void aLockedJournalIsWaitedForThenTold();
    void oneUndoOfASortAtATime();
    void datesHaveFourDigitYearsInEveryLanguage();
};

// A failure is stored by its kind, step and errno, not as words: it comes back the same, and
// a sort's counts keep what an undo later made of its files.
void TestSortJournal::failuresComeBackAsTheyWere() {
    const testing::TestTree tree;
    const std::unique_ptr<SortJournal> journal = opened(tree.path("journal.sqlite"));
    QVERIFY(journal);
    const Result<std::int64_t> id =
        journal->beginSort("/dst/", "/src", "choices", TransferMode::Copy);
    QVERIFY(id);
    std::vector<JournalFile> files(2);
    files[0].seq = 1;
    files[0].source = "/src/a";
    files[1].seq = 2;
    files[1].source = "/src/b";
    QVERIFY(journal->intend(id.value(), files));
    files[0].fate = FileFate::Failed;
    files[0].failure = Failure{FailureKind::NoSpace, ENOSPC, "/dst/a", FailureStep::RemovingSource};
    files[1].fate = FileFate::Done;
    files[1].destination = "/dst/b";
    files[1].destinationStamp = FileStamp{1, 2, 3, 4, 5};
    QVERIFY(journal->settle(id.value(), files));
    files[1].undo = UndoMark::Undone;
    QVERIFY(journal->mark(id.value(), {files[1]}));

    const Result<std::vector<JournalFile>> back = journal->files(id.value());
    QVERIFY(back);
    QCOMPARE(back.value().size(), std::size_t(2));
    const Failure& why = *back.value()[0].failure;
    QCOMPARE(why.kind, FailureKind::NoSpace);
    QCOMPARE(why.error, ENOSPC);
    QCOMPARE(why.step, FailureStep::RemovingSource);
    QCOMPARE(why.path, std::string("/dst/a"));
    QCOMPARE(back.value()[1].fate, FileFate::Done);
    QCOMPARE(back.value()[1].undo, UndoMark::Undone);
    QVERIFY(*back.value()[1].destinationStamp == (FileStamp{1, 2, 3, 4, 5}));
    const Result<JournalSort> sort = journal->sort(id.value());
    QVERIFY(sort);
    QCOMPARE(sort.value().source, std::string("/src"));
    QCOMPARE(sort.value().files, 1); // still counted as sorted once undone
    QCOMPARE(sort.value().undone, 1);
    QCOMPARE(sort.value().undoable, 0);
    QCOMPARE(journal->sort(id.value() + 7).reason().kind, FailureKind::NoSuchSort);
}

// Journals written by the last release still undo: an undo's marks move out of the fates, and
// the counts are as before.
void TestSortJournal::aJournalOfTheLastReleaseIsBroughtUp() {
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    QVERIFY(runSql(path, kVersion0));
    const std::unique_ptr<SortJournal> journal = opened(path);
    QVERIFY(journal);
    const Result<std::vector<JournalFile>> files = journal->files(1);
    QVERIFY(files);
    QCOMPARE(files.value().size(), std::size_t(3));
    QCOMPARE(files.value()[0].undo, UndoMark::None);
    QCOMPARE(files.value()[1].undo, UndoMark::Undone);
    QCOMPARE(files.value()[2].undo, UndoMark::Kept);
    for (const JournalFile& file : files.value()) {
        QCOMPARE(file.fate, FileFate::Done);
        QCOMPARE(file.mode, TransferMode::Move);
    }
    const Result<JournalSort> sort = journal->sort(1);
    QVERIFY(sort);
    QCOMPARE(sort.value().files, 3);
    QCOMPARE(sort.value().undoable, 2);
    QCOMPARE(sort.value().state, SortState::Done);
    // Opened again: nothing more to bring up, and new sorts are written beside the old.
    const std::unique_ptr<SortJournal> again = opened(path);
    QVERIFY(again);
    QVERIFY(again->beginSort("/dst/", "/src", "", TransferMode::Copy));
    QCOMPARE(again->sorts().value().size(), std::size_t(3));
}

// Version 2 stored whole paths: brought up, every path comes back byte for byte (a name that is
// no UTF-8, a file at the root, a bare name), with its counts, failures, marks and the later sort
// that moved a file on.
void TestSortJournal::aJournalOfVersion2IsBroughtUp() {
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    QVERIFY(runSql(path, kVersion2));
    const std::unique_ptr<SortJournal> journal = opened(path);
    QVERIFY(journal);
    const Result<std::vector<JournalFile>> files = journal->files(1);
    QVERIFY(files);
    QCOMPARE(files.value().size(), std::size_t(4));
    const std::vector<JournalFile>& f = files.value();
    QCOMPARE(f[0].source, std::string("/src/a.jpg"));
    QCOMPARE(f[0].destination, std::string("/dst/2023/a.jpg"));
    QCOMPARE(f[1].source, std::string("/src/n\xff.jpg"));
    QCOMPARE(f[1].undo, UndoMark::Undone);
    QCOMPARE(f[2].source, std::string("/top.jpg"));
    QCOMPARE(f[2].destination, std::string());
    QVERIFY(!f[2].destinationStamp);
    QCOMPARE(f[2].fate, FileFate::Failed);
    QCOMPARE(f[2].failure->kind, FailureKind::NoSpace);
    QCOMPARE(f[2].failure->path, std::string("/dst/2023/top.jpg"));
    QCOMPARE(f[3].source, std::string("bare"));
    QCOMPARE(f[3].destination, std::string("/dst/2022/bare"));
    QCOMPARE(f[3].undo, UndoMark::Kept);
    QVERIFY(*f[0].sourceStamp == (FileStamp{1, 10, 3, 5, 6}));
    QVERIFY(*f[0].destinationStamp == (FileStamp{1, 10, 3, 5, 7}));
    const JournalSort sort = journal->sort(1).value();
    QCOMPARE(sort.files, 3);
    QCOMPARE(sort.undoable, 2);
    QCOMPARE(sort.undone, 1);
    QCOMPARE(sort.source, std::string("/src"));
    QCOMPARE(journal->folders(1).value().size(), std::size_t(1));
    const Result<std::map<int, std::int64_t>> later = journal->movedOnLater(1);
    QVERIFY(later);
    QCOMPARE(later.value().size(), std::size_t(1));
    QCOMPARE(later.value().at(1), std::int64_t(2));
    // Written on as version 3: a sort's rows and counts beside the old ones.
    const std::int64_t id = journal->beginSort("/dst/", "/src", "", TransferMode::Move).value();
    std::vector<JournalFile> more(1);
    more[0].seq = 1;
    more[0].source = "/src/new.jpg";
    QVERIFY(journal->intend(id, more));
    QCOMPARE(journal->sort(id).value().undoable, 1);
    QCOMPARE(journal->files(id).value()[0].source, std::string("/src/new.jpg"));
}

// Version 3 kept no temporary with a file being named: its rows open as they were, with none,
// and a file being named from now on keeps its temporary's name.
void TestSortJournal::aJournalOfVersion3IsBroughtUp() {
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    std::int64_t id = 0;
    std::vector<JournalFile> files(1);
    files[0].seq = 1;
    files[0].source = "/src/a.jpg";
    {
        const std::unique_ptr<SortJournal> journal = opened(path);
        QVERIFY(journal);
        id = journal->beginSort("/dst/", "/src", "", TransferMode::Copy).value();
        QVERIFY(journal->intend(id, files));
        files[0].fate = FileFate::Naming;
        files[0].destination = "/dst/a.jpg";
        files[0].destinationStamp = FileStamp{1, 2, 3, 4, 5};
        QVERIFY(journal->settle(id, files));
    }
    // As version 3 wrote it.
    QVERIFY(runSql(path, "ALTER TABLE files DROP COLUMN dst_temp; PRAGMA user_version = 3;"));
    const std::unique_ptr<SortJournal> journal = opened(path);
    QVERIFY(journal);
    const Result<std::vector<JournalFile>> old = journal->files(id);
    QVERIFY(old);
    QCOMPARE(old.value().size(), std::size_t(1));
    QCOMPARE(old.value()[0].fate, FileFate::Naming);
    QCOMPARE(old.value()[0].destination, std::string("/dst/a.jpg"));
    QCOMPARE(old.value()[0].temporary, std::string());
    QCOMPARE(journal->sort(id).value().undoable, 1);
    files[0].temporary = std::string(".brelk-a\xff") + ".part"; // a name that is no UTF-8
    QVERIFY(journal->settle(id, files));
    const Result<std::vector<JournalFile>> batch = journal->filesToUndo(id, 2, 10);
    QVERIFY(batch);
    QCOMPARE(batch.value().size(), std::size_t(1));
    QCOMPARE(batch.value()[0].temporary, files[0].temporary);
    // Its name given, the row keeps no temporary.
    files[0].fate = FileFate::Done;
    files[0].temporary.clear();
    QVERIFY(journal->settle(id, files));
    QCOMPARE(journal->files(id).value()[0].temporary, std::string());
}

// Version 4 differs in its counting triggers only: brought up, its stored counts stay as they
// were, and the new triggers count every later write (an undo's settle and marks) the same.
void TestSortJournal::aJournalOfVersion4IsBroughtUp() {
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    std::int64_t id = 0;
    std::vector<JournalFile> files(3);
    {
        const std::unique_ptr<SortJournal> journal = opened(path);
        QVERIFY(journal);
        id = journal->beginSort("/dst/", "/src", "", TransferMode::Move).value();
        for (int i = 0; i < 3; ++i) {
            files[i].seq = i + 1;
            files[i].source = "/src/" + std::to_string(i);
            files[i].mode = TransferMode::Move;
        }
        QVERIFY(journal->intend(id, files));
    }
    QVERIFY(runSql(path, kVersion4Triggers));
    const std::unique_ptr<SortJournal> journal = opened(path);
    QVERIFY(journal);
    QCOMPARE(versionOf(path), 5);
    QCOMPARE(journal->sort(id).value().undoable, 3);
    files[0].fate = FileFate::Done;
    files[0].destination = "/dst/0";
    files[0].destinationStamp = FileStamp{1, 2, 3, 4, 5};
    files[1].fate = FileFate::Naming;
    files[1].destination = "/dst/1";
    files[2].fate = FileFate::Failed;
    QVERIFY(journal->settle(id, files));
    JournalSort sort = journal->sort(id).value();
    QCOMPARE(sort.files, 1);
    QCOMPARE(sort.undoable, 2);
    files[0].undo = UndoMark::Undone;
    files[1].undo = UndoMark::Kept;
    QVERIFY(journal->settleAndMark(id, {}, id, {files[0], files[1]}));
    sort = journal->sort(id).value();
    QCOMPARE(sort.files, 1);
    QCOMPARE(sort.undoable, 1);
    QCOMPARE(sort.undone, 1);
}

void TestSortJournal::aNewerJournalIsRefused() {
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    QVERIFY(opened(path));
    QVERIFY(runSql(path, "PRAGMA user_version = 99"));
    const Result<std::unique_ptr<SortJournal>> journal = SortJournal::open(path);
    QVERIFY(!journal);
    QCOMPARE(journal.reason().kind, FailureKind::JournalNewer);
    QVERIFY(!SortJournal::worthSettingAside(journal.reason()));
}

void TestSortJournal::damagedJournalsAreToldAndSetAside_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("cut in half") << "truncated";
}

// What stands where the journal should be and is no journal is told as damaged (never as
// "file not found"), and can be set aside with its log for a new one.
void TestSortJournal::damagedJournalsAreToldAndSetAside() {
    QFETCH(QString, damage);
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    if (damage == "garbage") {
        QVERIFY(testing::writeFile(path, std::string(8192, 'x')));
    } else if (damage == "folder") {
        QVERIFY(testing::makeFolder(path));
    } else {
        {
            const std::unique_ptr<SortJournal> journal = opened(path);
            QVERIFY(journal);
            for (int i = 0; i < 200; ++i) {
                QVERIFY(journal->beginSort("/dst/" + std::to_string(i) + std::string(300, 'p'),
                                           "/src", "", TransferMode::Copy));
            }
        }
        // Folded into the database and cut: the pages its tables point to are gone.
        QVERIFY(runSql(path, "PRAGMA wal_checkpoint(TRUNCATE)"));
        struct stat info {};
        QCOMPARE(::stat(path.c_str(), &info), 0);
        QCOMPARE(::truncate(path.c_str(), info.st_size / 2), 0);
    }
    Result<std::unique_ptr<SortJournal>> journal = SortJournal::open(path);
    if (journal) {
        // Opened: the damage shows when the sorts are read, as a failure and not a short list.
        const Result<std::vector<JournalSort>> sorts = journal.value()->sorts();
        QVERIFY(!sorts);
        QCOMPARE(sorts.reason().kind, FailureKind::JournalDamaged);
        journal.value().reset();
    } else {
        QCOMPARE(journal.reason().kind, FailureKind::JournalDamaged);
        QCOMPARE(journal.reason().path, path);
        QVERIFY(SortJournal::worthSettingAside(journal.reason()));
    }
    const Result<std::string> aside = SortJournal::setAside(path);
    QVERIFY(aside);
    QVERIFY(aside.value().rfind(path + ".damaged-", 0) == 0);
    QVERIFY(testing::exists(aside.value()));
    const std::unique_ptr<SortJournal> fresh = opened(path);
    QVERIFY(fresh);
    const Result<std::vector<JournalSort>> sorts = fresh->sorts();
    QVERIFY(sorts);
    QVERIFY(sorts.value().empty());
}

// A read the database can't finish is a failure, never the rows read so far taken for all.
void TestSortJournal::aReadCutShortFailsWhole() {
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    std::int64_t id = 0;
    {
        const std::unique_ptr<SortJournal> journal = opened(path);
        QVERIFY(journal);
        id = journal->beginSort("/dst/", "/src", "", TransferMode::Copy).value();
        std::vector<JournalFile> files;
        for (int seq = 1; seq <= 20000; ++seq) {
            JournalFile file;
            file.seq = seq;
            file.source = "/src/" + std::to_string(seq) + std::string(200, 'n');
            files.push_back(file);
        }
        QVERIFY(journal->intend(id, files));
    }
    QVERIFY(runSql(path, "PRAGMA wal_checkpoint(TRUNCATE)"));
    // The last pages of the files' table, overwritten.
    struct stat info {};
    QCOMPARE(::stat(path.c_str(), &info), 0);
    {
        const std::string junk(64 * 1024, '\xff');
        FILE* file = std::fopen(path.c_str(), "r+b");
        QVERIFY(file != nullptr);
        QCOMPARE(std::fseek(file, static_cast<long>(info.st_size) - 3 * 64 * 1024, SEEK_SET), 0);
        QCOMPARE(std::fwrite(junk.data(), 1, junk.size(), file), junk.size());
        std::fclose(file);
    }
    const std::unique_ptr<SortJournal> journal = opened(path);
    QVERIFY(journal);
    const Result<std::vector<JournalFile>> files = journal->files(id);
    QVERIFY2(!files, files ? std::to_string(files.value().size()).c_str() : "");
    QCOMPARE(files.reason().kind, FailureKind::JournalDamaged);
}

// Another program that holds the journal's write lock is waited for, then told: a sort can't
// begin unrecorded.
void TestSortJournal::aLockedJournalIsWaitedForThenTold() {
    const testing::TestTree tree;
    const std::string path = tree.path("journal.sqlite");
    QVERIFY(opened(path));
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Result<std::unique_ptr<SortJournal>> journal = SortJournal::open(path, 200);
    QVERIFY(journal);
    // Reads go on beside the other program's write.
    QVERIFY(journal.value()->sorts());
    const Result<std::int64_t> id =
        journal.value()->beginSort("/dst/", "/src", "", TransferMode::Copy);
    QVERIFY(!id);
    QCOMPARE(id.reason().kind, FailureKind::JournalBusy);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY(journal.value()->beginSort("/dst/", "/src", "", TransferMode::Copy));
}

// Two undos of one sort begun at once: the second is refused while the first's process lives,
// and may begin once the first has ended.
void TestSortJournal::oneUndoOfASortAtATime() {
    const testing::TestTree tree;
    const std::unique_ptr<SortJournal> journal = opened(tree.path("journal.sqlite"));
    QVERIFY(journal);
    const std::int64_t id = journal->beginSort("/dst/", "/src", "", TransferMode::Move).value();
    QVERIFY(journal->endSort(id, SortState::Done));
    const JournalSort sort = journal->sort(id).value();
    const Result<std::int64_t> first = journal->beginUndo(sort);
    QVERIFY(first);
    const Result<std::int64_t> second = journal->beginUndo(sort);
    QVERIFY(!second);
    QCOMPARE(second.reason().kind, FailureKind::UndoRunning);
    QVERIFY(journal->endSort(first.value(), SortState::Cancelled));
    QVERIFY(journal->beginUndo(sort));
}

// "1/4/27" can't tell 2027 from 1927: the journal's dates have four-digit years.
void TestSortJournal::datesHaveFourDigitYearsInEveryLanguage() {
    const QLocale before;
    for (const char* name : {"en_US", "en_GB", "de_DE", "ru_RU"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const std::string text = shortDateTimeText(1'798'761'600); // 2027-01-01 UTC
        QVERIFY2(text.find("2027") != std::string::npos || text.find("2026") != std::string::npos,
                 (std::string(name) + ": " + text).c_str());
    }
    QLocale::setDefault(before);
}

QTEST_GUILESS_MAIN(TestSortJournal)
#include "test_sort_journal.moc"
