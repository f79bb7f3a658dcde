// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/failure.h"
#include "core/file_stamp.h"
#include "core/result.h"
#include "platform/transfer/transfer_observer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace brelk {
class Statement;
}

namespace brelk {

// What the sort did with one file. Each changes only forward:
//   Intended -> Naming | Placed | Done | Identical | Failed
//   Naming -> Placed | Done | Failed   (its data is on disk in `destination`'s folder)
//   Placed -> Done | Failed            (a moved source's removal after its name)
// The numbers are the journal's: 5 and 6 were an undo's marks in journals before version 2.
enum class FileFate {
    Intended = 0,  // about to be transferred: its name may have been given before a crash
    Placed = 1,    // its name is given; a moved source may still be there
    Done = 2,      // copied or moved to `destination`
    Identical = 3, // not written: its identical twin stands at `destination` (a move removed it)
    Failed = 4,
    // Its data is on disk and its name about to be given: `destination` is the name it is to
    // get (or one of its "(n)" series), `destinationStamp` the file that the name will hold.
    Naming = 7
};

// What an undo made of a file of the sort.
enum class UndoMark {
    None = 0,   // not taken back yet
    Undone = 1, // put back, or nothing of it was left to take back
    Kept = 2    // left as it is (`failure` says why); a later undo may try it again
};

// Where a sort stands. Interrupted: the process that ran it is gone (a crash, a power cut).
enum class SortState { Running = 0, Done = 1, Cancelled = 2, Interrupted = 3, Undone = 4 };

enum class JournalKind { Sort = 0, Undo = 1 };

// Synced: on disk when the call returns. Lazy: written at once (a killed process loses none of
// it) and on disk with the next synced write, so that what a crash recovery can do without
// costs no sync of its own.
enum class Durability { Synced, Lazy };

// One sort (or undo) as the journal lists it.
struct JournalSort {
    std::int64_t id = 0;
    JournalKind kind = JournalKind::Sort;
    std::int64_t undoes = 0;  // for an undo: the sort it takes back
    std::int64_t started = 0; // seconds since the epoch
    std::int64_t ended = 0;   // 0 while it runs
    std::string base;
    std::string source;  // the folder the sorted files came from (their common folder)
    std::string choices; // the choices as the front end words them, for the list
    TransferMode mode = TransferMode::Copy;
    SortState state = SortState::Running;
    int files = 0;    // files the sort gave a name in the destination (or removed as twins)
    int undoable = 0; // of all its files, those an undo may still take back
    int undone = 0;   // those an undo took back
};

struct JournalFile {
    int seq = 0; // the file's row in the sort
    std::string source;
    TransferMode mode = TransferMode::Copy;
    std::optional<FileStamp> sourceStamp; // the source as the sort found it
    std::string destination;
    std::optional<FileStamp> destinationStamp; // what the sort left there
    // Naming: the hidden temporary in `destination`'s folder that holds its data until the name
    // is given (empty for an unnamed one, and in journals before version 4).
    std::string temporary;
    FileFate fate = FileFate::Intended;
    UndoMark undo = UndoMark::None;
    // Why it failed, or why an undo kept it.
    std::optional<Failure> failure;
};

// A folder level the journal knows, by the identity it had during the sort: every level of the
// sort's source and destination folders, from "/" down. `link`: the level was a symbolic link
// then, which the user's path went through (device and inode are then what it led to).
struct JournalLevel {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool link = false;
};

struct JournalFolder {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// What a prune keeps: the newest sort, any sort still running, every sort begun in the last
// `days` days, and the `sorts` newest others, those already undone the first to go (kept only
// while fewer sorts not undone are left). An undo goes with the sort it took back.
struct JournalRetention {
    int sorts = 20;
    int days = 30;
};

// What a prune removed, and the journal's size on disk before and after it.
struct JournalPruned {
    int sorts = 0; // sorts and undos
    std::int64_t bytesBefore = 0;
    std::int64_t bytesAfter = 0;
};

// One entry of the journal as the retention rule weighs it.
struct JournalEntry {
    std::int64_t id = 0;
    JournalKind kind = JournalKind::Sort;
    std::int64_t undoes = 0;
    std::int64_t started = 0;
    bool running = false; // its process still runs it
    bool undone = false;
};

// The ids of `entries` (any order) that `rule` lets go at `now` (seconds since the epoch).
std::set<std::int64_t> prunedEntries(const std::vector<JournalEntry>& entries,
                                     const JournalRetention& rule, std::int64_t now);

// The sorts' journal: an SQLite database that records each sort's choices and, for each file,
// where it came from and went, so that a sort can be taken back, also after a crash. A sort
// records a group's files before any of them gets its name, and what became of them before a
// moved source goes. Paths are kept as their bytes. Every call reports a failure as it is:
// a busy database is waited for, and a read that fails part way fails whole.
class SortJournal {
public:
    ~SortJournal();
    SortJournal(const SortJournal&) = delete;
    SortJournal& operator=(const SortJournal&) = delete;

    // The journal at `path`, made (with its folder) if missing, a journal of an earlier version
    // brought up to this one. Fails as JournalDamaged for a file that is no journal (or a
    // folder in its place), JournalBusy while another program holds it locked longer than
    // `busyWaitMs`, JournalNewer for one a newer Brelk wrote; the failures name the path.
    static Result<std::unique_ptr<SortJournal>> open(const std::string& path,
                                                     int busyWaitMs = kBusyWaitMs);
    // $XDG_STATE_HOME/brelk/journal.sqlite, or ~/.local/state/brelk/journal.sqlite.
    static std::string defaultPath();
    // Whether a journal that failed so may be set aside for a new one: it is damaged, or can't
    // be written for a reason of the file itself.
    static bool worthSettingAside(const Failure& failure);
    // Renames the journal at `path` (and its -wal and -shm) beside itself, with the date and
    // time in the name, so that a new one can be started; the new name of the old one.
    static Result<std::string> setAside(const std::string& path);

    static constexpr int kBusyWaitMs = 5000;

    const std::string& path() const { return path_; }

    // `source`: the folder the files come from, for the list.
    Result<std::int64_t> beginSort(const std::string& base, const std::string& source,
                                   const std::string& choices, TransferMode mode);
    // An undo of `sortId`, unless another undo of it runs (UndoRunning): decided and written in
    // one transaction, so two undos begun at once can't both go ahead.
    Result<std::int64_t> beginUndo(const JournalSort& sort);
    Status endSort(std::int64_t id, SortState state);

    // Files about to be transferred (fate Intended), in one transaction.
    Status intend(std::int64_t id, const std::vector<JournalFile>& files);
    // New fates (with destination, stamp and failure) of files already recorded, by seq.
    Status settle(std::int64_t id, const std::vector<JournalFile>& files,
                  Durability durability = Durability::Synced);
    // What an undo made of files of sort `id` (their `undo` and `failure`), by seq.
    Status mark(std::int64_t id, const std::vector<JournalFile>& files,
                Durability durability = Durability::Lazy);
    // An undo's files settled (settle) and the files of the sort it takes back marked (mark),
    // in one transaction: the one write of an undo's group.
    Status settleAndMark(std::int64_t undoId, const std::vector<JournalFile>& own,
                         std::int64_t sortId, const std::vector<JournalFile>& marked,
                         Durability durability = Durability::Lazy);
    // Folders a sort made.
    Status addFolders(std::int64_t id, const std::vector<JournalFolder>& folders,
                      Durability durability = Durability::Synced);
    // Levels of the sort's folders, as they were (a level known already is kept as it was).
    Status addLevels(std::int64_t id, const std::vector<JournalLevel>& levels,
                     Durability durability = Durability::Lazy);

    // Sorts and undos, newest first.
    Result<std::vector<JournalSort>> sorts();
    // The sort of that number, or NoSuchSort.
    Result<JournalSort> sort(std::int64_t id);
    Result<std::vector<JournalFile>> files(std::int64_t id);
    // At most `count` files of sort `id` that an undo may still take back (neither failed nor
    // undone) whose seq is below `before`, the last first: an undo reads a sort a batch at a
    // time, the next batch below the last seq read, never the whole sort at once.
    Result<std::vector<JournalFile>> filesToUndo(std::int64_t id, int before, int count);
    Result<std::vector<JournalFolder>> folders(std::int64_t id);
    Result<std::vector<JournalLevel>> levels(std::int64_t id);
    // What earlier undos of sort `id`, cut short, put back or were about to: the sort's seq ->
    // the identity of the file they named (or were naming) at its old path.
    Result<std::map<int, FileStamp>> putBack(std::int64_t id);
    // Files of sort `id` that a later sort (not undone) took on from where this one left them:
    // seq -> that sort's id.
    Result<std::map<int, std::int64_t>> movedOnLater(std::int64_t id);

    // Removes the sorts `rule` lets go (prunedEntries) with all they recorded, in one
    // transaction, then gives the freed pages back to the disk. A journal that is busy or
    // damaged fails so and keeps every sort.
    Result<JournalPruned> prune(const JournalRetention& rule);

private:
    SortJournal(sqlite3* db, std::string path);
    Status execute(const char* sql);
    Status bringUp();
    // A journal still empty gives freed pages back to the disk (set before its first table).
    Status freshVacuum();
    // Runs `writes` (true: all written) in one transaction, rolled back when one fails.
    Status inTransaction(const std::function<bool()>& writes);
    // Runs `write` with the durability asked for.
    template <class Write> Status written(Durability durability, Write&& write);
    Failure failure() const;
    // Keeps the failure of the call that just failed, before a statement's end can clear it,
    // for the transaction to report: false.
    bool fails();
    template <class T, class Row> Result<T> readFailing(Statement& select, Row&& row);
    // The rows of settle() and mark(), inside a write's transaction: false once one fails.
    bool settleRows(std::int64_t id, const std::vector<JournalFile>& files);
    bool markRows(std::int64_t id, const std::vector<JournalFile>& files);
    // `kept`, prepared once and reset for another run.
    Statement& prepared(std::unique_ptr<Statement>& kept, const char* sql);
    // The folder number in sort `sort` of `path`'s folder (given a new one if it has none yet),
    // and its name; inside a write's transaction.
    bool folderOf(std::int64_t sort, const std::string& path, std::int64_t& folder,
                  std::string& name);
    // Sort `id`'s folders of its files by number.
    Result<std::map<std::int64_t, std::string>> filesFolders(std::int64_t id);
    // The file of a row of kFileColumns; none when its folder is not among `folders`.
    static std::optional<JournalFile> fileOfRow(const Statement& select,
                                                const std::map<std::int64_t, std::string>& folders);
    std::int64_t sizeOnDisk() const;

    // Marks a sort this process began but no longer runs (its end could not be written) as
    // cut short, as one whose process is gone is.
    void markEnded(JournalSort& sort) const;

    sqlite3* db_;
    std::string path_;
    std::optional<Failure> failed_;
    std::set<std::int64_t> running_; // the sorts and undos this journal began and has not ended
    // Statements of the writes made for every group, prepared once.
    std::unique_ptr<Statement> insertFile_;
    std::unique_ptr<Statement> settleFile_;
    std::unique_ptr<Statement> markFile_;
    std::unique_ptr<Statement> insertFolder_;
    // Per sort written: its files' folders by path, and their numbers.
    std::map<std::int64_t, std::unordered_map<std::string, std::int64_t>> folderIds_;
};

} // namespace brelk
