// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal/sort_journal.h"

#include "platform/journal/journal_schema.h"
#include "platform/journal/journal_statement.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <unistd.h>
#include <unordered_map>

namespace brelk {

namespace {

// Which boot and process own a sort that runs: one whose process is gone was interrupted.
// Read once: the list asks for it per sort.
const std::string& bootId() {
    // A local static is set up once even when several threads ask at the same time. If the file
    // can't be read, the text stays empty.
    static const std::string id = [] {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string text;
        std::getline(in, text);
        return text;
    }();
    return id;
}

// The text journalOwnerGone() takes apart again: what follows the last ':' is the pid.
std::string ownerNow() {
    return bootId() + ":" + std::to_string(::getpid());
}

} // namespace

// A pid means something only within one boot, so the boot id is compared first and a different one
// settles the matter. Text without a ':' counts as gone too.
bool journalOwnerGone(const std::string& owner) {
    const std::size_t colon = owner.rfind(':');
    if (colon == std::string::npos || owner.substr(0, colon) != bootId()) {
        return true;
    }
    const long pid = std::strtol(owner.c_str() + colon + 1, nullptr, 10);
    // Signal 0 sends nothing and only checks that the process exists. ESRCH alone means gone:
    // EPERM comes from a process that is there but belongs to another user. strtol gives 0 where
    // there is no number, and to kill() 0 and negative values mean process groups, so those count
    // as gone without a call.
    return pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

namespace {

// The counting triggers compare this number in SQL: an Identical file (fate 3) adds to the sorted
// count only with mode 1. Changing the numbers here would put those counts wrong.
std::int64_t modeColumn(TransferMode mode) {
    return mode == TransferMode::Move ? 1 : 0;
}

TransferMode modeOfColumn(std::int64_t value) {
    return value == 1 ? TransferMode::Move : TransferMode::Copy;
}

// The sorts' list: per sort, the files it named, those an undo may still take back, and
// those taken back, as the journal's triggers keep them (journal_schema.cpp).
constexpr const char* kSortsList =
    "SELECT id, kind, undoes, started, ended, base, choices, mode, state, owner, source, "
    "sorted, undoable, undone FROM sorts";

// A file's columns as files() and the batched reads give them to fileOfRow().
constexpr const char* kFileColumns =
    "seq, src_folder, src_name, mode, src_dev, src_ino, src_size, src_mtime, src_ctime, "
    "dst_folder, dst_name, dst_dev, dst_ino, dst_size, dst_mtime, dst_ctime, fate, undo, "
    "fail_kind, fail_step, fail_errno, fail_path, dst_temp";

// Reads the columns by their place in kSortsList, so the two have to change together. The owner is
// handed out beside the sort because the callers still compare it with ownerNow() to decide
// whether markEnded() applies.
JournalSort sortOfRow(const Statement& select, std::string& owner) {
    JournalSort sort;
    sort.id = select.integer(0);
    sort.kind = select.integer(1) == 1 ? JournalKind::Undo : JournalKind::Sort;
    sort.undoes = select.integer(2);
    sort.started = select.integer(3);
    sort.ended = select.integer(4);
    sort.base = select.bytes(5);
    sort.choices = select.bytes(6);
    sort.mode = modeOfColumn(select.integer(7));
    const std::int64_t state = select.integer(8);
    // The cast would not check the number, so the range is tested first; a state outside 0 to 4
    // reads as Done.
    sort.state = state >= 0 && state <= 4 ? static_cast<SortState>(state) : SortState::Done;
    owner = select.bytes(9);
    // Decided anew at each read and not written back: the row keeps its stored state.
    if (sort.state == SortState::Running && journalOwnerGone(owner)) {
        sort.state = SortState::Interrupted;
    }
    sort.source = select.bytes(10);
    sort.files = static_cast<int>(select.integer(11));
    sort.undoable = static_cast<int>(select.integer(12));
    sort.undone = static_cast<int>(select.integer(13));
    return sort;
}

// A number with no case here reads as Failed. 5 and 6 have none because the schema's step from
// version 0 turns them into fate 2 with an undo mark.
FileFate fateOfColumn(std::int64_t value) {
    switch (value) {
    case 0:
        return FileFate::Intended;
    case 1:
        return FileFate::Placed;
    case 2:
        return FileFate::Done;
    case 3:
        return FileFate::Identical;
    case 7:
        return FileFate::Naming;
    default:
        return FileFate::Failed;
    }
}

// The triggers know 1 by its number: it adds to the undone count and takes the file out of the
// undoable one. A file marked 2 can still count as undoable.
UndoMark markOfColumn(std::int64_t value) {
    return value == 1 ? UndoMark::Undone : value == 2 ? UndoMark::Kept : UndoMark::None;
}

std::string timeInName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The format gives 17 characters for a four-digit year, which leaves room for the terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
    return text;
}

} // namespace

// The journal owns the handle from here on; the destructor closes it.
SortJournal::SortJournal(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

SortJournal::~SortJournal() {
    // A statement left unfinalized would keep the database open.
    for (std::unique_ptr<Statement>* kept :
         {&insertFile_, &settleFile_, &markFile_, &insertFolder_}) {
        kept->reset();
    }
    sqlite3_close(db_);
}

std::string SortJournal::defaultPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string folder;
    // A relative XDG_STATE_HOME is ignored like a missing one, so the path doesn't hang on the
    // current folder. With "/s" the journal is "/s/brelk/journal.sqlite"; with neither variable
    // set it starts at "/.local/state".
    if (state != nullptr && state[0] == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.local/state";
    }
    return folder + "/brelk/journal.sqlite";
}

Result<std::unique_ptr<SortJournal>> SortJournal::open(const std::string& path, int busyWaitMs) {
    using R = Result<std::unique_ptr<SortJournal>>;
    Result<sqlite3*> db = openDatabaseFile(path, busyWaitMs);
    if (!db) {
        return R::failure(db.reason());
    }
    // The handle now belongs to `journal`, so the failure returns below close it through the
    // destructor.
    std::unique_ptr<SortJournal> journal(new SortJournal(db.value(), path));
    // WAL: a reader (a second window listing the journal) never blocks a sort's writes.
    // Pages freed by a prune can go back to the disk: for a new journal this must come before
    // WAL and the first table; one brought up from an earlier version gets it with its VACUUM.
    if (const Status fresh = journal->freshVacuum(); !fresh) {
        return R::failure(fresh.reason());
    }
    // The WAL mode is kept in the database file, but synchronous belongs to the connection and has
    // to be set at each open. FULL syncs the log at each commit; written() lowers it for a single
    // write and then puts it back.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        if (const Status done = journal->execute(sql); !done) {
            return R::failure(done.reason());
        }
    }
    if (const Status up = journal->bringUp(); !up) {
        return R::failure(up.reason());
    }
    return R::success(std::move(journal));
}

// A database that holds nothing yet has 0 pages, and only then does the auto_vacuum setting take
// hold without a VACUUM. As sqlite3_open_v2 puts off reading the file, this query can also be the
// first call to notice that the file is no database.
Status SortJournal::freshVacuum() {
    Statement pages(db_, "PRAGMA page_count");
    if (!pages.valid() || pages.next() != Statement::Step::Row) {
        return Status::failure(failure());
    }
    return pages.integer(0) == 0 ? execute("PRAGMA auto_vacuum=INCREMENTAL") : succeeded();
}

// Goes by the returned code, not by the handle's last error: bringUpJournal() runs a ROLLBACK
// after a failure, and the SQLITE_MISMATCH for a later version is its own answer, which the handle
// doesn't hold.
Status SortJournal::bringUp() {
    const int code = bringUpJournal(db_);
    return code == SQLITE_OK
               ? succeeded()
               : Status::failure(journalFailure(code, sqlite3_system_errno(db_), path_));
}

// Damage is enough by itself. Refused writes need a file at the path as well, and F_OK asks only
// whether it exists, not whether it can be written. A full disk (ENOSPC) or an I/O error (EIO)
// therefore gives false.
bool SortJournal::worthSettingAside(const Failure& failure) {
    if (failure.kind == FailureKind::JournalDamaged) {
        return true;
    }
    // The file itself refuses writes; a folder or disk that does is no better with a new file.
    return failure.kind == FailureKind::JournalUnwritable &&
           (failure.error == EACCES || failure.error == EPERM) &&
           ::access(failure.path.c_str(), F_OK) == 0;
}

Result<std::string> SortJournal::setAside(const std::string& path) {
    const std::string aside = path + ".damaged-" + timeInName();
    // The database goes first: if this rename fails, nothing has moved yet.
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        return Result<std::string>::failure(
            Failure{FailureKind::JournalUnwritable, errno, path, {}});
    }
    // The log and the index of the old one go with it: a new journal must not read them.
    for (const char* part : {"-wal", "-shm"}) {
        const std::string from = path + part;
        // The suffix goes after the new name, since SQLite looks for a database's log under the
        // database's own name plus "-wal": the old journal keeps its log beside it. ENOENT is no
        // failure, as SQLite normally removes both files when the last connection closes.
        if (std::rename(from.c_str(), (aside + part).c_str()) != 0 && errno != ENOENT) {
            return Result<std::string>::failure(
                Failure{FailureKind::JournalUnwritable, errno, from, {}});
        }
    }
    return Result<std::string>::success(aside);
}

// Runs `writes` as one transaction and rolls back if it returns false. IMMEDIATE takes the write
// lock at the start, so that the wait for another writer comes before the first read or write and
// not halfway through. SQLite doesn't nest BEGIN, so `writes` must not call a method that comes
// back here.
Status SortJournal::inTransaction(const std::function<bool()>& writes) {
    if (const Status begun = execute("BEGIN IMMEDIATE"); !begun) {
        return begun;
    }
    if (!writes()) {
        // Taken before the ROLLBACK, which would replace the handle's last error. A failure kept
        // by fails() goes first, being the one noted on the spot, and is then cleared so that a
        // later transaction doesn't report it.
        const Failure why = failed_ ? *failed_ : failure();
        failed_.reset();
        // What the transaction wrote is dropped; the failure that ended it is the one told.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Folder numbers given in it are gone with it: read again at the next write.
        folderIds_.clear();
        return Status::failure(why);
    }
    const Status committed = execute("COMMIT");
    if (!committed) {
        // A COMMIT refused as busy leaves the transaction open, and the next BEGIN would fail in
        // it. `committed` already holds the reason, so the rollback can't change it.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        folderIds_.clear();
    }
    return committed;
}

// Keeps the failure where it happens, before a later call on the handle replaces its codes, and
// keeps the first if there are several. It returns false so that a step of a transaction can end
// with `return fails();`.
bool SortJournal::fails() {
    if (!failed_) {
        failed_ = failure();
    }
    return false;
}

Status SortJournal::execute(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK
               ? succeeded()
               : Status::failure(failure());
}

Failure SortJournal::failure() const {
    return journalFailure(db_, path_);
}

// The SQL itself writes kind 0, undoes 0 and state 0. With the owner stored in the same row,
// another process can tell a sort that still runs from one whose process is gone.
Result<std::int64_t> SortJournal::beginSort(const std::string& base, const std::string& source,
                                            const std::string& choices, TransferMode mode) {
    Statement insert(db_, "INSERT INTO sorts(kind, undoes, started, base, choices, mode, state, "
                          "owner, source) VALUES(0, 0, ?, ?, ?, ?, 0, ?, ?)");
    if (!insert.valid()) {
        return Result<std::int64_t>::failure(failure());
    }
    insert.bind(1, static_cast<std::int64_t>(std::time(nullptr)));
    insert.bind(2, base);
    insert.bindText(3, choices);
    insert.bind(4, modeColumn(mode));
    insert.bindText(5, ownerNow());
    insert.bind(6, source);
    if (!insert.run()) {
        return Result<std::int64_t>::failure(failure());
    }
    // The id column is an INTEGER PRIMARY KEY, which SQLite makes the rowid itself, so the last
    // rowid is the new sort's id.
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    // What markEnded() goes by: the sorts this process has begun and not yet ended.
    running_.insert(id);
    return Result<std::int64_t>::success(id);
}

// Looking for a running undo and inserting the new one share one write transaction: two processes
// can't both find none and both begin. An earlier undo still stored as running doesn't stand in
// the way once its owner is gone.
Result<std::int64_t> SortJournal::beginUndo(const JournalSort& sort) {
    std::int64_t id = 0;
    bool running = false;
    const Status begun = inTransaction([&] {
        Statement select(db_, "SELECT owner FROM sorts WHERE kind = 1 AND undoes = ? AND "
                              "state = 0");
        if (!select.valid()) {
            return false;
        }
        select.bind(1, sort.id);
        Statement::Step step;
        while ((step = select.next()) == Statement::Step::Row) {
            running = running || !journalOwnerGone(select.bytes(0));
        }
        // A running undo is no database error; false is just the way to have the transaction
        // rolled back. The reason inTransaction() then reads from the handle means nothing, which
        // is why `running` is looked at before `begun` further down.
        if (step == Statement::Step::Failed || running) {
            return false;
        }
        Statement insert(db_, "INSERT INTO sorts(kind, undoes, started, base, choices, mode, "
                              "state, owner, source) VALUES(1, ?, ?, ?, ?, ?, 0, ?, ?)");
        if (!insert.valid()) {
            return false;
        }
        insert.bind(1, sort.id);
        insert.bind(2, static_cast<std::int64_t>(std::time(nullptr)));
        insert.bind(3, sort.base);
        insert.bindText(4, sort.choices);
        insert.bind(5, modeColumn(sort.mode));
        insert.bindText(6, ownerNow());
        insert.bind(7, sort.source);
        if (!insert.run()) {
            return false;
        }
        id = sqlite3_last_insert_rowid(db_);
        return true;
    });
    // Only after the commit, since the id of an insert that was rolled back names no sort.
    if (begun && !running) {
        running_.insert(id);
    }
    if (running) {
        return Result<std::int64_t>::failure(failureOf(FailureKind::UndoRunning));
    }
    if (!begun) {
        return Result<std::int64_t>::failure(begun.reason());
    }
    return Result<std::int64_t>::success(id);
}

// For sorts owned by this process only, as the callers check: its pid is alive, so
// journalOwnerGone() can't tell that such a sort has ended. One stored as running but missing from
// running_ is shown as interrupted; running_ says nothing about the sorts of other processes.
void SortJournal::markEnded(JournalSort& sort) const {
    if (sort.state == SortState::Running && running_.count(sort.id) == 0) {
        sort.state = SortState::Interrupted;
    }
}

// If the update fails, the row still says running and names a live process; the erased id is then
// what lets markEnded() show the sort as interrupted. An id with no row changes nothing and still
// succeeds.
Status SortJournal::endSort(std::int64_t id, SortState state) {
    // Ended for this process whether or not the end can be written.
    running_.erase(id);
    Statement update(db_, "UPDATE sorts SET state = ?, ended = ? WHERE id = ?");
    if (!update.valid()) {
        return Status::failure(failure());
    }
    update.bind(1, static_cast<std::int64_t>(state));
    update.bind(2, static_cast<std::int64_t>(std::time(nullptr)));
    update.bind(3, id);
    return update.run() ? succeeded() : Status::failure(failure());
}

// Prepares the statement at its first use, or again if the last attempt failed, and otherwise
// reuses it. The reset matters after a failed step too: run() leaves the statement as it was then,
// with its values still bound.
Statement& SortJournal::prepared(std::unique_ptr<Statement>& kept, const char* sql) {
    if (!kept || !kept->valid()) {
        kept = std::make_unique<Statement>(db_, sql);
    }
    kept->reset();
    return *kept;
}

// Splits `path` and finds its folder's number within `sort`, adding a row for a folder not met
// before: "/a/b/c.jpg" gives the folder "/a/b/" and the name "c.jpg". It has to run inside
// inTransaction(), whose rollback drops the remembered numbers along with the rows and which
// reports what fails() kept.
bool SortJournal::folderOf(std::int64_t sort, const std::string& path, std::int64_t& folder,
                           std::string& name) {
    const std::size_t cut = journalFolderLength(path);
    name = path.substr(cut);
    auto known = folderIds_.find(sort);
    if (known == folderIds_.end()) {
        // A sort this process has not written yet (or whose last transaction was rolled back).
        Statement select(db_, "SELECT path, id FROM file_folders WHERE sort = ?");
        if (!select.valid()) {
            return fails();
        }
        select.bind(1, sort);
        // Filled apart and stored only once the read has reached its end: from half a list, the
        // next number would be one already taken.
        std::unordered_map<std::string, std::int64_t> ids;
        Statement::Step step;
        while ((step = select.next()) == Statement::Step::Row) {
            ids.emplace(select.bytes(0), select.integer(1));
        }
        if (step == Statement::Step::Failed) {
            return fails();
        }
        known = folderIds_.emplace(sort, std::move(ids)).first;
    }
    const std::string text = path.substr(0, cut);
    if (const auto found = known->second.find(text); found != known->second.end()) {
        folder = found->second;
        return true;
    }
    // Numbers run from 1 within a sort, here and in the schema's step from version 2, so the count
    // plus one is free: with 3 folders known, the next is 4.
    folder = static_cast<std::int64_t>(known->second.size()) + 1;
    // A statement of its own, so that the file statement a caller is filling in keeps its values
    // while this one runs.
    Statement& insert =
        prepared(insertFolder_, "INSERT INTO file_folders(sort, id, path) VALUES(?, ?, ?)");
    if (!insert.valid()) {
        return fails();
    }
    insert.bind(1, sort);
    insert.bind(2, folder);
    insert.bind(3, text);
    if (!insert.run()) {
        return fails();
    }
    // Remembered once the row is in, so a failed insert leaves no number behind that has no row.
    known->second.emplace(text, folder);
    return true;
}

Status SortJournal::intend(std::int64_t id, const std::vector<JournalFile>& files) {
    if (files.empty()) {
        return succeeded();
    }
    // INSERT OR REPLACE would run files_counted again with nothing taken off for the old row: an
    // intended file recorded twice would add 2 to the undoable count. The conflict update runs
    // files_recounted instead, which subtracts the old row's share before it adds the new one's.
    return inTransaction([&] {
        // A row recorded again is replaced whole; an update keeps the sort's counts right.
        Statement& insert = prepared(
            insertFile_,
            "INSERT INTO files(sort, seq, src_folder, src_name, mode, src_dev, src_ino, src_size, "
            "src_mtime, src_ctime, fate) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT(sort, seq) DO UPDATE SET src_folder = excluded.src_folder, "
            "src_name = excluded.src_name, mode = excluded.mode, src_dev = excluded.src_dev, "
            "src_ino = excluded.src_ino, src_size = excluded.src_size, "
            "src_mtime = excluded.src_mtime, src_ctime = excluded.src_ctime, "
            "dst_folder = NULL, dst_name = NULL, dst_dev = NULL, dst_ino = NULL, "
            "dst_size = NULL, dst_mtime = NULL, dst_ctime = NULL, fate = excluded.fate, "
            "fail_kind = NULL, fail_step = NULL, fail_errno = NULL, fail_path = NULL, undo = 0, "
            "dst_temp = NULL");
        bool ok = insert.valid();
        std::int64_t folder = 0;
        std::string name;
        for (const JournalFile& file : files) {
            // The assignment inside the condition keeps folderOf()'s answer in `ok`, so the lambda
            // returns false after the break and the whole batch is rolled back.
            if (!ok || !(ok = folderOf(id, file.source, folder, name))) {
                break;
            }
            insert.bind(1, id);
            insert.bind(2, file.seq);
            insert.bind(3, folder);
            insert.bind(4, name);
            insert.bind(5, modeColumn(file.mode));
            // A stamp fills five parameters, 6 to 10, which puts the fate at 11.
            insert.bindStamp(6, file.sourceStamp);
            insert.bind(11, static_cast<std::int64_t>(file.fate));
            ok = insert.run();
        }
        return ok;
    });
}

// NORMAL in WAL mode doesn't sync the log at each commit: a power cut can lose the latest commits
// but doesn't break the database. SQLite refuses to change this setting inside a transaction, so
// `write` has to open its own.
template <class Write> Status SortJournal::written(Durability durability, Write&& write) {
    if (durability == Durability::Synced) {
        return write();
    }
    if (const Status relaxed = execute("PRAGMA synchronous=NORMAL"); !relaxed) {
        return relaxed;
    }
    const Status done = write();
    // Put back even when the write failed, or later writes, Synced ones included, would run
    // relaxed. If it can't be put back, that failure is returned, even over a write that
    // succeeded.
    if (const Status strict = execute("PRAGMA synchronous=FULL"); !strict) {
        return strict;
    }
    return done;
}

// Only updates: the row has to be there from intend(), and a `seq` without one changes nothing yet
// counts as success. The source columns and the undo mark stay as they are, while the mode is
// written again because the sorted count depends on it.
bool SortJournal::settleRows(std::int64_t id, const std::vector<JournalFile>& files) {
    Statement& update =
        prepared(settleFile_, "UPDATE files SET mode = ?, dst_folder = ?, dst_name = ?, "
                              "dst_dev = ?, dst_ino = ?, dst_size = ?, dst_mtime = ?, "
                              "dst_ctime = ?, fate = ?, fail_kind = ?, fail_step = ?, "
                              "fail_errno = ?, fail_path = ?, dst_temp = ? "
                              "WHERE sort = ? AND seq = ?");
    bool ok = update.valid();
    std::int64_t folder = 0;
    std::string name;
    for (const JournalFile& file : files) {
        if (!ok) {
            break;
        }
        update.bind(1, modeColumn(file.mode));
        // No destination is stored as a null folder and a null name, not as empty bytes: the
        // readers and movedOnLater() test for null.
        if (file.destination.empty()) {
            update.bindNull(2);
            update.bindNull(3);
        } else if ((ok = folderOf(id, file.destination, folder, name))) {
            update.bind(2, folder);
            update.bind(3, name);
        } else {
            break;
        }
        // The stamp fills parameters 4 to 8 and the failure 10 to 13, with the fate between them
        // at 9.
        update.bindStamp(4, file.destinationStamp);
        update.bind(9, static_cast<std::int64_t>(file.fate));
        update.bindFailure(10, file.failure);
        if (file.temporary.empty()) {
            update.bindNull(14);
        } else {
            update.bind(14, file.temporary);
        }
        update.bind(15, id);
        update.bind(16, file.seq);
        // A successful run clears the values, so the loop binds the full set for each file, nulls
        // included.
        ok = update.run();
    }
    return ok;
}

// Leaves the fate alone, so that a file taken back still counts as sorted. The failure columns are
// overwritten each time: a file marked without a failure loses the one stored before.
bool SortJournal::markRows(std::int64_t id, const std::vector<JournalFile>& files) {
    Statement& update =
        prepared(markFile_, "UPDATE files SET undo = ?, fail_kind = ?, fail_step = ?, "
                            "fail_errno = ?, fail_path = ? WHERE sort = ? AND seq = ?");
    bool ok = update.valid();
    for (const JournalFile& file : files) {
        if (!ok) {
            break;
        }
        update.bind(1, static_cast<std::int64_t>(file.undo));
        update.bindFailure(2, file.failure);
        update.bind(6, id);
        update.bind(7, file.seq);
        ok = update.run();
    }
    return ok;
}

Status SortJournal::settle(std::int64_t id, const std::vector<JournalFile>& files,
                           Durability durability) {
    if (files.empty()) {
        return succeeded();
    }
    // The order matters: written() changes the sync setting outside the transaction that
    // inTransaction() opens, since SQLite won't change it inside one.
    return written(durability,
                   [&] { return inTransaction([&] { return settleRows(id, files); }); });
}

Status SortJournal::mark(std::int64_t id, const std::vector<JournalFile>& files,
                         Durability durability) {
    if (files.empty()) {
        return succeeded();
    }
    return written(durability, [&] { return inTransaction([&] { return markRows(id, files); }); });
}

// The undo's own rows and the marks on the sort it takes back are committed together, so the
// journal can't hold one without the other.
Status SortJournal::settleAndMark(std::int64_t undoId, const std::vector<JournalFile>& own,
                                  std::int64_t sortId, const std::vector<JournalFile>& marked,
                                  Durability durability) {
    if (own.empty() && marked.empty()) {
        return succeeded();
    }
    return written(durability, [&] {
        // If the first half fails, && skips the second; if the second fails, the false rolls back
        // the first half as well.
        return inTransaction([&] { return settleRows(undoId, own) && markRows(sortId, marked); });
    });
}

Status SortJournal::addFolders(std::int64_t id, const std::vector<JournalFolder>& folders,
                               Durability durability) {
    if (folders.empty()) {
        return succeeded();
    }
    return written(durability, [&] {
        return inTransaction([&] {
            // The table has no key, so a folder added twice has two rows; folders() gives them
            // back in the order of their rowids.
            Statement insert(db_, "INSERT INTO folders(sort, path, dev, ino) VALUES(?, ?, ?, ?)");
            bool ok = insert.valid();
            for (const JournalFolder& folder : folders) {
                if (!ok) {
                    break;
                }
                insert.bind(1, id);
                insert.bind(2, folder.path);
                insert.bind(3, static_cast<std::int64_t>(folder.device));
                insert.bind(4, static_cast<std::int64_t>(folder.inode));
                ok = insert.run();
            }
            return ok;
        });
    });
}

Status SortJournal::addLevels(std::int64_t id, const std::vector<JournalLevel>& levels,
                              Durability durability) {
    if (levels.empty()) {
        return succeeded();
    }
    return written(durability, [&] {
        return inTransaction([&] {
            // The key is the sort and the path. A level already recorded keeps its first device,
            // inode and link flag, and adding it again is no failure.
            Statement insert(db_, "INSERT OR IGNORE INTO levels(sort, path, dev, ino, link) "
                                  "VALUES(?, ?, ?, ?, ?)");
            bool ok = insert.valid();
            for (const JournalLevel& level : levels) {
                if (!ok) {
                    break;
                }
                insert.bind(1, id);
                insert.bind(2, level.path);
                insert.bind(3, static_cast<std::int64_t>(level.device));
                insert.bind(4, static_cast<std::int64_t>(level.inode));
                insert.bind(5, level.link ? 1 : 0);
                ok = insert.run();
            }
            return ok;
        });
    });
}

// Reads every row of `select` with `row`, or fails whole: a read cut short by a busy or
// damaged database is never taken for the end of the list.
template <class T, class Row> Result<T> SortJournal::readFailing(Statement& select, Row&& row) {
    // A statement that could not be prepared is caught here: callers only skip their binds when it
    // isn't valid and leave the failure to this check.
    if (!select.valid()) {
        return Result<T>::failure(failure());
    }
    T found{};
    Statement::Step step;
    while ((step = select.next()) == Statement::Step::Row) {
        // `row` gets only the result to add to; it reads the columns through the `select` its
        // caller captured, which stands on the current row.
        row(found);
    }
    if (step == Statement::Step::Failed) {
        return Result<T>::failure(failure());
    }
    return Result<T>::success(std::move(found));
}

Result<std::vector<JournalSort>> SortJournal::sorts() {
    // The joined text lives only until the end of this line, which is enough: SQLite keeps its own
    // copy of the SQL it prepares.
    Statement select(db_, (std::string(kSortsList) + " ORDER BY id DESC").c_str());
    using List = std::vector<JournalSort>;
    return readFailing<List>(select, [&](List& found) {
        std::string owner;
        found.push_back(sortOfRow(select, owner));
        // running_ knows only this process's sorts; the others were already judged by their owner
        // in sortOfRow().
        if (owner == ownerNow()) {
            markEnded(found.back());
        }
    });
}

Result<JournalSort> SortJournal::sort(std::int64_t id) {
    Statement select(db_, (std::string(kSortsList) + " WHERE id = ?").c_str());
    if (select.valid()) {
        select.bind(1, id);
    }
    using List = std::vector<JournalSort>;
    // Read with the same columns and the same owner check as sorts(), so that a sort shows the
    // same state in both. The id is the table's key, so the list holds one sort at most.
    const Result<List> found = readFailing<List>(select, [&](List& list) {
        std::string owner;
        list.push_back(sortOfRow(select, owner));
        if (owner == ownerNow()) {
            markEnded(list.back());
        }
    });
    if (!found) {
        return Result<JournalSort>::failure(found.reason());
    }
    // To SQLite an id with no row is an ordinary end of the rows, so it is turned into a failure
    // here.
    if (found.value().empty()) {
        return Result<JournalSort>::failure(failureOf(FailureKind::NoSuchSort, std::to_string(id)));
    }
    return Result<JournalSort>::success(found.value().front());
}

Result<std::map<std::int64_t, std::string>> SortJournal::filesFolders(std::int64_t id) {
    Statement select(db_, "SELECT id, path FROM file_folders WHERE sort = ?");
    if (select.valid()) {
        select.bind(1, id);
    }
    using Map = std::map<std::int64_t, std::string>;
    return readFailing<Map>(select,
                            [&](Map& found) { found[select.integer(0)] = select.bytes(1); });
}

// The column numbers are places in kFileColumns: the stamps start at 4 and 11 and span five
// columns each, the failure spans 18 to 21. A folder number missing from `folders` gives no file,
// and files() then fails as a whole.
std::optional<JournalFile>
SortJournal::fileOfRow(const Statement& select,
                       const std::map<std::int64_t, std::string>& folders) {
    JournalFile file;
    file.seq = static_cast<int>(select.integer(0));
    const auto source = folders.find(select.integer(1));
    if (source == folders.end()) {
        return std::nullopt;
    }
    // Plain joining restores the path, because the folder's text keeps its last '/': "/a/b/" and
    // "c.jpg" give "/a/b/c.jpg".
    file.source = source->second + select.bytes(2);
    file.mode = modeOfColumn(select.integer(3));
    file.sourceStamp = select.stamp(4);
    // Null means no destination. A bare name isn't null here: its folder is the empty text, which
    // has a number of its own.
    if (!select.isNull(9)) {
        const auto destination = folders.find(select.integer(9));
        if (destination == folders.end()) {
            return std::nullopt;
        }
        file.destination = destination->second + select.bytes(10);
    }
    file.destinationStamp = select.stamp(11);
    file.fate = fateOfColumn(select.integer(16));
    file.undo = markOfColumn(select.integer(17));
    file.failure = select.failure(18);
    file.temporary = select.isNull(22) ? std::string() : select.bytes(22);
    return file;
}

Result<std::vector<JournalFile>> SortJournal::files(std::int64_t id) {
    using List = std::vector<JournalFile>;
    const Result<std::map<std::int64_t, std::string>> folders = filesFolders(id);
    if (!folders) {
        return Result<List>::failure(folders.reason());
    }
    Statement select(
        db_, (std::string("SELECT ") + kFileColumns + " FROM files WHERE sort = ? ORDER BY seq")
                 .c_str());
    if (select.valid()) {
        select.bind(1, id);
    }
    // Once false it stays false. The callback can't stop readFailing(), so the remaining rows are
    // still read and the list is dropped afterwards.
    bool whole = true;
    Result<List> found = readFailing<List>(select, [&](List& list) {
        std::optional<JournalFile> file = fileOfRow(select, folders.value());
        whole = whole && file.has_value();
        if (file) {
            list.push_back(std::move(*file));
        }
    });
    if (found && !whole) {
        // A row whose folder the journal doesn't hold: never a list that lacks it.
        return Result<List>::failure(Failure{FailureKind::JournalDamaged, 0, path_, {}});
    }
    return found;
}

Result<std::vector<JournalFolder>> SortJournal::folders(std::int64_t id) {
    Statement select(db_, "SELECT path, dev, ino FROM folders WHERE sort = ? ORDER BY rowid");
    if (select.valid()) {
        select.bind(1, id);
    }
    using List = std::vector<JournalFolder>;
    return readFailing<List>(select, [&](List& found) {
        found.push_back({select.bytes(0), static_cast<std::uint64_t>(select.integer(1)),
                         static_cast<std::uint64_t>(select.integer(2))});
    });
}

Result<std::vector<JournalLevel>> SortJournal::levels(std::int64_t id) {
    Statement select(db_, "SELECT path, dev, ino, link FROM levels WHERE sort = ?");
    if (select.valid()) {
        select.bind(1, id);
    }
    using List = std::vector<JournalLevel>;
    return readFailing<List>(select, [&](List& found) {
        found.push_back({select.bytes(0), static_cast<std::uint64_t>(select.integer(1)),
                         static_cast<std::uint64_t>(select.integer(2)), select.integer(3) != 0});
    });
}

// Gives, by `seq`, the stamp of the file as an undo of `id` left it. A file can appear in several
// undos: the rows come in the order of the undos' ids and later ones overwrite earlier ones, so
// with undos 5 and 9 the stamp from 9 remains.
Result<std::map<int, FileStamp>> SortJournal::putBack(std::int64_t id) {
    Statement select(db_, "SELECT f.seq, f.dst_dev, f.dst_ino, f.dst_size, f.dst_mtime, "
                          "f.dst_ctime FROM files f JOIN sorts s ON s.id = f.sort "
                          "WHERE s.kind = 1 AND s.undoes = ? AND f.fate IN (1, 2, 7) AND "
                          "f.dst_dev IS NOT NULL ORDER BY f.sort");
    if (select.valid()) {
        select.bind(1, id);
    }
    using Map = std::map<int, FileStamp>;
    // The query leaves out rows with a null dst_dev, the column stamp() tests, so there is a stamp
    // to dereference.
    return readFailing<Map>(
        select, [&](Map& found) { found[static_cast<int>(select.integer(0))] = *select.stamp(1); });
}

// Pairs a file's destination in this sort with the same file as the source of a move in a later
// one. Folder numbers hold only within one sort, so the folders are compared by path. Undos, sorts
// in state 4 and files already undone don't count. MIN names the first later sort: a file moved on
// by 7 and then by 9 gives 7.
Result<std::map<int, std::int64_t>> SortJournal::movedOnLater(std::int64_t id) {
    // Found by the inode first (an index), then by the same folder and name.
    Statement select(db_, "SELECT f1.seq, MIN(f2.sort) FROM files f1 "
                          "JOIN files f2 ON f2.src_ino = f1.dst_ino AND f2.src_dev = f1.dst_dev "
                          "AND f2.src_name = f1.dst_name "
                          "JOIN file_folders d1 ON d1.sort = f1.sort AND d1.id = f1.dst_folder "
                          "JOIN file_folders s2 ON s2.sort = f2.sort AND s2.id = f2.src_folder "
                          "JOIN sorts s ON s.id = f2.sort "
                          "WHERE f1.sort = ?1 AND f1.dst_folder IS NOT NULL AND f2.sort > ?1 AND "
                          "s2.path = d1.path AND s.kind = 0 AND s.state != 4 AND f2.mode = 1 AND "
                          "f2.undo != 1 AND f2.fate IN (1, 2, 3, 7) GROUP BY f1.seq");
    if (select.valid()) {
        select.bind(1, id);
    }
    using Map = std::map<int, std::int64_t>;
    return readFailing<Map>(select, [&](Map& found) {
        found[static_cast<int>(select.integer(0))] = select.integer(1);
    });
}

namespace {

// The columns an undo reads of a file, in the order fileToUndoOfRow takes them: each path as
// its folder (stored once per sort) and its name.
constexpr const char* kFilesToUndo =
    "SELECT f.seq, sf.path, f.src_name, f.mode, f.src_dev, f.src_ino, f.src_size, f.src_mtime, "
    "f.src_ctime, df.path, f.dst_name, f.dst_dev, f.dst_ino, f.dst_size, f.dst_mtime, "
    "f.dst_ctime, f.fate, f.undo, f.fail_kind, f.fail_step, f.fail_errno, f.fail_path, "
    "f.dst_temp FROM files f JOIN file_folders sf ON sf.sort = f.sort AND sf.id = f.src_folder "
    "LEFT JOIN file_folders df ON df.sort = f.sort AND df.id = f.dst_folder "
    "WHERE f.sort = ?1 AND f.seq < ?2 AND f.fate != ?3 AND f.undo != ?4 "
    "ORDER BY f.seq DESC LIMIT ?5";

// The same column numbers as in fileOfRow(), but 1 and 9 hold the folders' paths instead of their
// numbers, as the query has joined them in. So no map of folders is needed.
JournalFile fileToUndoOfRow(const Statement& select) {
    JournalFile file;
    file.seq = static_cast<int>(select.integer(0));
    file.source = select.bytes(1) + select.bytes(2);
    file.mode = modeOfColumn(select.integer(3));
    file.sourceStamp = select.stamp(4);
    // A file without a destination gets its row through the LEFT JOIN, with the folder and the
    // name null.
    if (!select.isNull(10)) {
        file.destination = select.bytes(9) + select.bytes(10);
    }
    file.destinationStamp = select.stamp(11);
    file.fate = fateOfColumn(select.integer(16));
    file.undo = markOfColumn(select.integer(17));
    file.failure = select.failure(18);
    file.temporary = select.isNull(22) ? std::string() : select.bytes(22);
    return file;
}

} // namespace

// Gives one batch, the highest `seq` first. With files 1 to 10 open to undo, `before` 11 and
// `count` 4 give 10, 9, 8, 7; passing 7 next gives 6, 5, 4, 3. Going on from a `seq` and not from
// an offset skips nothing when the files of one batch are marked undone before the next is read.
Result<std::vector<JournalFile>> SortJournal::filesToUndo(std::int64_t id, int before, int count) {
    Statement select(db_, kFilesToUndo);
    if (select.valid()) {
        select.bind(1, id);
        select.bind(2, static_cast<std::int64_t>(before));
        select.bind(3, static_cast<std::int64_t>(FileFate::Failed));
        // Only files marked Undone are left out; those marked Kept come back, so that a later undo
        // can take them up again.
        select.bind(4, static_cast<std::int64_t>(UndoMark::Undone));
        select.bind(5, static_cast<std::int64_t>(count));
    }
    using List = std::vector<JournalFile>;
    return readFailing<List>(select,
                             [&](List& found) { found.push_back(fileToUndoOfRow(select)); });
}

} // namespace brelk
