#pragma once

#include "core/file_stamp.h"
#include "core/result.h"
#include "platform/transfer/transfer_observer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace brelk {

// What the journal knows of one file of a sort. Each changes only forward:
//   Intended -> Placed | Done | Identical | Failed   (the sort)
//   Placed -> Done | Failed                           (a moved source's removal after its name)
//   Done | Identical | Placed | Intended -> Undone | Kept   (an undo; Kept may be tried again)
enum class FileFate {
    Intended,  // about to be transferred: its name may have been given before a crash
    Placed,    // its name is given; a moved source may still be there
    Done,      // copied or moved to `destination`
    Identical, // not written: its identical twin stands at `destination` (a move removed it)
    Failed,
    Undone, // put back by an undo
    Kept    // an undo left it: changed since, or its old place taken (`reason`)
};

// Where a sort stands. Interrupted: the process that ran it is gone (a crash, a power cut).
enum class SortState { Running, Done, Cancelled, Interrupted, Undone };

enum class JournalKind { Sort, Undo };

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
    std::string choices; // the choices as the front end words them, for the list
    TransferMode mode = TransferMode::Copy;
    SortState state = SortState::Running;
    int files = 0;    // files with a name in the destination (Done, Placed, Identical moves)
    int undoable = 0; // of them, those an undo may still put back
};

struct JournalFile {
    int seq = 0; // the file's row in the sort
    std::string source;
    TransferMode mode = TransferMode::Copy;
    std::optional<FileStamp> sourceStamp; // the source as the sort found it
    std::string destination;
    std::optional<FileStamp> destinationStamp; // what the sort left there
    FileFate fate = FileFate::Intended;
    std::string reason;
};

struct JournalFolder {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// The sorts' journal: an SQLite database that records each sort's choices and, for each file,
// where it came from and went, so that a sort can be taken back, also after a crash. Every
// write is one transaction, synced before it returns (synchronous=FULL): a sort records a
// group's files before any of them gets its name, and what became of them before a moved
// source goes. Paths are kept as their bytes.
class SortJournal {
public:
    ~SortJournal();
    SortJournal(const SortJournal&) = delete;
    SortJournal& operator=(const SortJournal&) = delete;

    // The journal at `path`, made (with its folder) if missing; failures name the path.
    static Result<std::unique_ptr<SortJournal>> open(const std::string& path);
    // $XDG_STATE_HOME/brelk/journal.sqlite, or ~/.local/state/brelk/journal.sqlite.
    static std::string defaultPath();

    const std::string& path() const { return path_; }

    Result<std::int64_t> beginSort(JournalKind kind, const std::string& base,
                                   const std::string& choices, TransferMode mode,
                                   std::int64_t undoes = 0);
    Status endSort(std::int64_t id, SortState state);

    // Files about to be transferred (fate Intended), in one transaction.
    Status intend(std::int64_t id, const std::vector<JournalFile>& files);
    // New fates (with destination, stamp and reason) of files already recorded, by seq.
    Status settle(std::int64_t id, const std::vector<JournalFile>& files,
                  Durability durability = Durability::Synced);
    // Folders a sort made.
    Status addFolders(std::int64_t id, const std::vector<JournalFolder>& folders,
                      Durability durability = Durability::Synced);

    // Sorts and undos, newest first.
    Result<std::vector<JournalSort>> sorts();
    Result<JournalSort> sort(std::int64_t id);
    Result<std::vector<JournalFile>> files(std::int64_t id);
    Result<std::vector<JournalFolder>> folders(std::int64_t id);

private:
    SortJournal(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    Status execute(const char* sql);
    Status insertFolders(std::int64_t id, const std::vector<JournalFolder>& folders);
    Status updateFiles(std::int64_t id, const std::vector<JournalFile>& files);
    // Runs `writes` (true: all written) in one transaction, rolled back when one fails.
    template <class Writes> Status inTransaction(Writes&& writes);
    // Runs `write` with the durability asked for.
    template <class Write> Status written(Durability durability, Write&& write);
    Failure failure() const;

    sqlite3* db_;
    std::string path_;
};

} // namespace brelk
