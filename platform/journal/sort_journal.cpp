/*
 * Keeps sorts, their files and the folders they made in three SQLite tables and reads them back
 * for a listing or an undo. A caller opens the journal, gets an id from beginSort, records files
 * with intend, updates those rows with settle and closes the sort with endSort; the id ties the
 * tables together. The calls share one connection, whose sync setting is relaxed around a lazy
 * write and then restored. Batches of rows land whole or not at all. Whether a running sort has
 * lost its process is worked out at each listing, not stored.
 */
#include "platform/journal/sort_journal.h"

#include "platform/transfer/destination_folders.h"

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace brelk {

namespace {

// Run at each open. IF NOT EXISTS leaves existing tables as they are, so a column added here would
// not reach a journal that was made before. The key (sort, seq) allows one row for each seq within
// a sort.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS sorts(
    id INTEGER PRIMARY KEY,
    kind INTEGER NOT NULL,
    undoes INTEGER NOT NULL DEFAULT 0,
    started INTEGER NOT NULL,
    ended INTEGER NOT NULL DEFAULT 0,
    base BLOB NOT NULL,
    choices TEXT NOT NULL,
    mode INTEGER NOT NULL,
    state INTEGER NOT NULL,
    owner TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS files(
    sort INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    source BLOB NOT NULL,
    mode INTEGER NOT NULL,
    src_dev INTEGER, src_ino INTEGER, src_size INTEGER, src_mtime INTEGER, src_ctime INTEGER,
    destination BLOB NOT NULL DEFAULT x'',
    dst_dev INTEGER, dst_ino INTEGER, dst_size INTEGER, dst_mtime INTEGER, dst_ctime INTEGER,
    fate INTEGER NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    PRIMARY KEY(sort, seq)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS folders(
    sort INTEGER NOT NULL,
    path BLOB NOT NULL,
    dev INTEGER NOT NULL,
    ino INTEGER NOT NULL);
)";

// A prepared statement, finalized however the function leaves.
class Statement {
public:
    // A failed prepare leaves stmt_ null, so callers ask valid() before they bind or step.
    // Placeholders count from 1, result columns from 0.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    void bind(int at, std::int64_t value) { sqlite3_bind_int64(stmt_, at, value); }
    // Bound as a blob so that path bytes that are not valid UTF-8 come back as they went in.
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the call.
    void bind(int at, const std::string& bytes) {
        sqlite3_bind_blob(stmt_, at, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    void bindText(int at, const std::string& text) {
        sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // Fills five placeholders in a row: from 5 it takes 5 to 9, so the next free one is 10.
    // Without a stamp all five become NULL, and stamp() knows a missing one by the first of them.
    void bindStamp(int at, const std::optional<FileStamp>& stamp) {
        if (!stamp) {
            for (int i = 0; i < 5; ++i) {
                sqlite3_bind_null(stmt_, at + i);
            }
            return;
        }
        // SQLite integers are signed, so an unsigned device or inode above 2^63 - 1 is stored as a
        // negative number; the cast in stamp() turns it back.
        bind(at, static_cast<std::int64_t>(stamp->device));
        bind(at + 1, static_cast<std::int64_t>(stamp->inode));
        bind(at + 2, stamp->size);
        bind(at + 3, stamp->mtimeNs);
        bind(at + 4, stamp->ctimeNs);
    }
    // Runs a statement that returns no rows, ready to be bound again.
    bool run() {
        const int done = sqlite3_step(stmt_);
        // Bindings survive a reset, so they are cleared as well: a placeholder that is not bound
        // for the next row is then NULL and not the previous row's value.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return done == SQLITE_DONE;
    }
    bool next() { return sqlite3_step(stmt_) == SQLITE_ROW; }

    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string bytes(int column) const {
        // The pointer is fetched before the size, so that the size belongs to the form just read.
        // SQLite gives a null pointer for NULL and for a zero-length blob; both become an empty
        // string.
        const void* data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        return data == nullptr
                   ? std::string()
                   : std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    std::optional<FileStamp> stamp(int column) const {
        if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
            return std::nullopt;
        }
        return FileStamp{static_cast<std::uint64_t>(integer(column)),
                         static_cast<std::uint64_t>(integer(column + 1)), integer(column + 2),
                         integer(column + 3), integer(column + 4)};
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Which boot and process own a sort that runs: one whose process is gone was interrupted.
std::string bootId() {
    // The kernel makes a new id at each boot. Pids are given out again after a restart, so a pid
    // alone could match a process that never ran the sort.
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

std::string ownerNow() {
    return bootId() + ":" + std::to_string(::getpid());
}

// Splits the owner at its last colon, as ownerNow joined it. An owner from another boot or without
// a usable pid is gone at once; otherwise the system is asked whether the pid exists.
bool ownerGone(const std::string& owner) {
    const std::size_t colon = owner.rfind(':');
    if (colon == std::string::npos || owner.substr(0, colon) != bootId()) {
        return true;
    }
    const long pid = std::strtol(owner.c_str() + colon + 1, nullptr, 10);
    // Signal 0 is not delivered, it only tests for the process. EPERM means that it exists under
    // another user, so only ESRCH counts as gone. The check for pid <= 0 comes first because kill
    // would take such a number as a process group.
    return pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

// Files that an undo may still put back.
constexpr const char* kUndoableFates = "(2, 3, 1, 0)"; // Done, Identical, Placed, Intended

} // namespace

SortJournal::~SortJournal() {
    // Each Statement is a local of the method that uses it and is finalized by now; sqlite3_close
    // refuses to close a connection that still has one open.
    sqlite3_close(db_);
}

std::string SortJournal::defaultPath() {
    // A relative or empty XDG_STATE_HOME is passed over: it would make the journal's place depend
    // on the current folder.
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string folder;
    if (state != nullptr && state[0] == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.local/state";
    }
    return folder + "/brelk/journal.sqlite";
}

Result<std::unique_ptr<SortJournal>> SortJournal::open(const std::string& path) {
    using R = Result<std::unique_ptr<SortJournal>>;
    const std::size_t slash = path.rfind('/');
    // For "/a/b.sqlite" the folder "/a" is made. A bare name, or a file directly in "/", has no
    // folder to make.
    if (slash != std::string::npos && slash > 0) {
        if (const Status made = ensureFolder(path.substr(0, slash)); !made) {
            return R::failure(
                Failure{FailureKind::JournalUnwritable, made.reason().error, path, {}});
        }
    }
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    // Wrapped before the result is looked at: SQLite usually gives a handle even when opening
    // fails. The destructor then closes it, and failure() can still read the error from it.
    std::unique_ptr<SortJournal> journal(new SortJournal(db, path));
    if (opened != SQLITE_OK) {
        return R::failure(journal->failure());
    }
    sqlite3_busy_timeout(db, 5000);
    // WAL: a reader (a second window listing the journal) never blocks a sort's writes.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSchema}) {
        if (const Status done = journal->execute(sql); !done) {
            return R::failure(done.reason());
        }
    }
    return R::success(std::move(journal));
}

template <class Writes> Status SortJournal::inTransaction(Writes&& writes) {
    // IMMEDIATE takes the write lock here, before any row is written, instead of at the first
    // write in the middle of a batch.
    if (const Status begun = execute("BEGIN IMMEDIATE"); !begun) {
        return begun;
    }
    if (!writes()) {
        // Read before ROLLBACK, which runs on the same connection and may replace the error state.
        const Failure why = failure();
        // What the transaction wrote is dropped; the failure that ended it is the one told.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return Status::failure(why);
    }
    return execute("COMMIT");
}

Status SortJournal::execute(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK
               ? succeeded()
               : Status::failure(failure());
}

// Reads the errno behind the connection's latest error, so it must be called before anything else
// runs there. Failed reads get the kind JournalUnwritable as well.
Failure SortJournal::failure() const {
    const int error = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    return Failure{FailureKind::JournalUnwritable, error, path_, {}};
}

Result<std::int64_t> SortJournal::beginSort(JournalKind kind, const std::string& base,
                                            const std::string& choices, TransferMode mode,
                                            std::int64_t undoes) {
    Statement insert(db_, "INSERT INTO sorts(kind, undoes, started, base, choices, mode, state, "
                          "owner) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.valid()) {
        return Result<std::int64_t>::failure(failure());
    }
    insert.bind(1, static_cast<std::int64_t>(kind));
    insert.bind(2, undoes);
    insert.bind(3, static_cast<std::int64_t>(std::time(nullptr)));
    insert.bind(4, base);
    insert.bindText(5, choices);
    insert.bind(6, static_cast<std::int64_t>(mode));
    insert.bind(7, static_cast<std::int64_t>(SortState::Running));
    // The calling process becomes the owner. If it ends before endSort is called, the listing
    // shows the sort as Interrupted.
    insert.bindText(8, ownerNow());
    if (!insert.run()) {
        return Result<std::int64_t>::failure(failure());
    }
    // The id column is the table's rowid, so this is the new sort's id. SQLite keeps the value per
    // connection: an insert by another process does not change it.
    return Result<std::int64_t>::success(sqlite3_last_insert_rowid(db_));
}

// Sets the end time whatever state is passed. An id without a row changes nothing and still
// succeeds, since the UPDATE runs to its end.
Status SortJournal::endSort(std::int64_t id, SortState state) {
    Statement update(db_, "UPDATE sorts SET state = ?, ended = ? WHERE id = ?");
    if (!update.valid()) {
        return Status::failure(failure());
    }
    update.bind(1, static_cast<std::int64_t>(state));
    update.bind(2, static_cast<std::int64_t>(std::time(nullptr)));
    update.bind(3, id);
    return update.run() ? succeeded() : Status::failure(failure());
}

Status SortJournal::intend(std::int64_t id, const std::vector<JournalFile>& files) {
    // Returns before BEGIN, so an empty batch takes no write lock.
    if (files.empty()) {
        return succeeded();
    }
    return inTransaction([&] {
        // REPLACE drops an existing row with the same sort and seq as a whole: recording a file
        // again also empties its destination, destination stamp and reason. The statement is
        // prepared once and reused for each file.
        Statement insert(db_, "INSERT OR REPLACE INTO files(sort, seq, source, mode, src_dev, "
                              "src_ino, src_size, src_mtime, src_ctime, fate) "
                              "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        bool ok = insert.valid();
        for (const JournalFile& file : files) {
            if (!ok) {
                break;
            }
            insert.bind(1, id);
            insert.bind(2, file.seq);
            insert.bind(3, file.source);
            insert.bind(4, static_cast<std::int64_t>(file.mode));
            insert.bindStamp(5, file.sourceStamp);
            insert.bind(10, static_cast<std::int64_t>(file.fate));
            ok = insert.run();
        }
        return ok;
    });
}

// Lazy lowers the connection to synchronous=NORMAL, with which a WAL commit does not wait for a
// sync. FULL is put back even when the write failed, because later Synced calls rely on it. Both
// switches stand outside the transaction, since SQLite refuses to change this setting within one.
template <class Write> Status SortJournal::written(Durability durability, Write&& write) {
    if (durability == Durability::Synced) {
        return write();
    }
    if (const Status relaxed = execute("PRAGMA synchronous=NORMAL"); !relaxed) {
        return relaxed;
    }
    const Status done = write();
    if (const Status strict = execute("PRAGMA synchronous=FULL"); !strict) {
        return strict;
    }
    return done;
}

Status SortJournal::settle(std::int64_t id, const std::vector<JournalFile>& files,
                           Durability durability) {
    if (files.empty()) {
        return succeeded();
    }
    return written(durability, [&] { return updateFiles(id, files); });
}

// Finds rows by sort and seq, so intend must have written them; a seq without a row changes
// nothing and counts as written. Destination, stamp and reason are overwritten along with the
// fate: a caller that wants to keep them must pass them again.
Status SortJournal::updateFiles(std::int64_t id, const std::vector<JournalFile>& files) {
    return inTransaction([&] {
        Statement update(db_, "UPDATE files SET destination = ?, dst_dev = ?, dst_ino = ?, "
                              "dst_size = ?, dst_mtime = ?, dst_ctime = ?, fate = ?, reason = ? "
                              "WHERE sort = ? AND seq = ?");
        bool ok = update.valid();
        for (const JournalFile& file : files) {
            if (!ok) {
                break;
            }
            update.bind(1, file.destination);
            update.bindStamp(2, file.destinationStamp);
            update.bind(7, static_cast<std::int64_t>(file.fate));
            update.bindText(8, file.reason);
            update.bind(9, id);
            update.bind(10, file.seq);
            ok = update.run();
        }
        return ok;
    });
}

Status SortJournal::addFolders(std::int64_t id, const std::vector<JournalFolder>& folders,
                               Durability durability) {
    if (folders.empty()) {
        return succeeded();
    }
    return written(durability, [&] { return insertFolders(id, folders); });
}

// The table has no unique key, so a folder added twice gives two rows. Rows are inserted in the
// vector's order, which folders() returns by rowid.
Status SortJournal::insertFolders(std::int64_t id, const std::vector<JournalFolder>& folders) {
    return inTransaction([&] {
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
}

Result<std::vector<JournalSort>> SortJournal::sorts() {
    using R = Result<std::vector<JournalSort>>;
    // The numbers are FileFate values, so reordering that enum would change what these counts and
    // stored rows mean. The first count takes Placed and Done, and Identical only with mode 1;
    // three Done, one Placed and two Failed give 4. In the subqueries id means the outer sorts.id,
    // as files has no such column.
    const std::string sql =
        std::string("SELECT id, kind, undoes, started, ended, base, choices, mode, state, owner, "
                    "(SELECT COUNT(*) FROM files WHERE sort = id AND (fate IN (1, 2) OR "
                    "(fate = 3 AND mode = 1))), "
                    "(SELECT COUNT(*) FROM files WHERE sort = id AND fate IN ") +
        kUndoableFates + ") FROM sorts ORDER BY id DESC";
    Statement select(db_, sql.c_str());
    if (!select.valid()) {
        return R::failure(failure());
    }
    std::vector<JournalSort> found;
    while (select.next()) {
        JournalSort sort;
        sort.id = select.integer(0);
        sort.kind = static_cast<JournalKind>(select.integer(1));
        sort.undoes = select.integer(2);
        sort.started = select.integer(3);
        sort.ended = select.integer(4);
        sort.base = select.bytes(5);
        sort.choices = select.bytes(6);
        sort.mode = static_cast<TransferMode>(select.integer(7));
        sort.state = static_cast<SortState>(select.integer(8));
        // Only the returned copy becomes Interrupted; the row keeps Running.
        if (sort.state == SortState::Running && ownerGone(select.bytes(9))) {
            sort.state = SortState::Interrupted;
        }
        sort.files = static_cast<int>(select.integer(10));
        sort.undoable = static_cast<int>(select.integer(11));
        found.push_back(std::move(sort));
    }
    return R::success(std::move(found));
}

// Searches the full listing, so the counts and the Interrupted check are the same as there. An
// unknown id fails as NothingToUndo.
Result<JournalSort> SortJournal::sort(std::int64_t id) {
    const Result<std::vector<JournalSort>> all = sorts();
    if (!all) {
        return Result<JournalSort>::failure(all.reason());
    }
    for (const JournalSort& sort : all.value()) {
        if (sort.id == id) {
            return Result<JournalSort>::success(sort);
        }
    }
    return Result<JournalSort>::failure(failureOf(FailureKind::NothingToUndo));
}

Result<std::vector<JournalFile>> SortJournal::files(std::int64_t id) {
    using R = Result<std::vector<JournalFile>>;
    Statement select(db_, "SELECT seq, source, mode, src_dev, src_ino, src_size, src_mtime, "
                          "src_ctime, destination, dst_dev, dst_ino, dst_size, dst_mtime, "
                          "dst_ctime, fate, reason FROM files WHERE sort = ? ORDER BY seq");
    if (!select.valid()) {
        return R::failure(failure());
    }
    select.bind(1, id);
    std::vector<JournalFile> found;
    while (select.next()) {
        JournalFile file;
        file.seq = static_cast<int>(select.integer(0));
        file.source = select.bytes(1);
        file.mode = static_cast<TransferMode>(select.integer(2));
        // A stamp spans five columns: this one 3 to 7, so the destination is 8, its stamp 9 to 13
        // and the fate 14. A column added to the SELECT shifts all that follow it.
        file.sourceStamp = select.stamp(3);
        file.destination = select.bytes(8);
        file.destinationStamp = select.stamp(9);
        file.fate = static_cast<FileFate>(select.integer(14));
        file.reason = select.bytes(15);
        found.push_back(std::move(file));
    }
    return R::success(std::move(found));
}

// An id without folders gives an empty list, not a failure.
Result<std::vector<JournalFolder>> SortJournal::folders(std::int64_t id) {
    using R = Result<std::vector<JournalFolder>>;
    Statement select(db_, "SELECT path, dev, ino FROM folders WHERE sort = ? ORDER BY rowid");
    if (!select.valid()) {
        return R::failure(failure());
    }
    select.bind(1, id);
    std::vector<JournalFolder> found;
    while (select.next()) {
        found.push_back({select.bytes(0), static_cast<std::uint64_t>(select.integer(1)),
                         static_cast<std::uint64_t>(select.integer(2))});
    }
    return R::success(std::move(found));
}

} // namespace brelk
