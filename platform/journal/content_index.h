// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"
#include "platform/posix/content_digest.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace brelk {
class Statement;
}

namespace brelk {

// What a walk of a destination tree did so far.
struct IndexWalk {
    std::uint64_t files = 0;      // regular files seen
    std::uint64_t digested = 0;   // of them, read for a digest (new or changed since)
    std::uint64_t bytes = 0;      // bytes read for the digests
    std::uint64_t unreadable = 0; // files and folders that could not be read: not indexed
};

// Asked by a walk between files: whether to go on, and what it did so far.
class IndexWalkHost {
public:
    virtual ~IndexWalkHost() = default;
    virtual bool keepGoing() = 0;
    virtual void progress(const IndexWalk& walk) = 0;
};

// How a twin was found.
enum class TwinFound {
    ByNameAndClock, // the same name and size, its time equal or shifted by whole quarter hours
    ByDigest,       // the same size and digest
};

// The rows a twin is looked for among.
enum class TwinRows {
    Any,   // every file known below the root
    Sorted // only those a sort wrote there (record())
};

struct IndexedTwin {
    std::string path; // the root and the twin's path below it
    TwinFound how = TwinFound::ByDigest;
};

// What each destination root holds, by content: per regular file below the root, its path
// bytes relative to the root, size, modification time (ns) and digest. An SQLite database
// beside the sorts' journal; a cache of what the disk shows, never trusted on its own: a row
// whose file changed size or time is read again when it is looked up, a row whose file is gone
// is dropped, and equal digests are confirmed byte by byte before a twin is named.
// Failures come back as the journal's kinds (busy, damaged, newer, unwritable) naming the
// index's path: a busy or damaged index is never read as an empty one.
class ContentIndex {
public:
    // The digest of an open file from its first byte, `keepGoing` asked between blocks (may
    // be empty): digestOfDescriptor, or a test's own.
    using Digester =
        std::function<Result<ContentDigest>(int fd, const std::function<bool()>& keepGoing)>;

    ~ContentIndex();
    ContentIndex(const ContentIndex&) = delete;
    ContentIndex& operator=(const ContentIndex&) = delete;

    // The index at `path`, made (with its folder) if missing. Fails as JournalDamaged for a
    // file that is no index (left as it is: setAside() keeps it under another name),
    // JournalBusy while another program holds it locked longer than `busyWaitMs`, JournalNewer
    // for one a newer Brelk wrote.
    static Result<std::unique_ptr<ContentIndex>>
    open(const std::string& path, int busyWaitMs = kBusyWaitMs, Digester digester = {});
    // $XDG_STATE_HOME/brelk/content-index.sqlite, beside the journal.
    static std::string defaultPath();
    // Renames a damaged index (and its -wal and -shm) beside itself, dated, so that a new one
    // can be built; the old one's new name.
    static Result<std::string> setAside(const std::string& path);

    static constexpr int kBusyWaitMs = 5000;

    const std::string& path() const { return path_; }

    // Walks `root` (the folder's path as the sort names it, the key of its rows) and indexes
    // every regular file on the root's disk: a file whose row has its size and time is not read
    // again. Links are not followed; at most three descriptors are open. A walk that completes
    // with every folder read drops the rows of files no longer there. Cancelled when the host
    // says stop, asked between files and between the blocks of a file being read (the rows
    // written so far stay).
    Result<IndexWalk> build(const std::string& root, IndexWalkHost& host);

    // After a sort wrote `relative` below `root`: its row from the open file `fd` (size and time
    // from fstat), with `digest` when the copy took it, else read from `fd`. The row is marked
    // as the sort's (TwinRows::Sorted) from then on.
    Status record(const std::string& root, const std::string& relative, int fd,
                  const std::optional<ContentDigest>& digest = std::nullopt);
    // Many records in one transaction: begin() first, commit() after (which rolls back what it
    // could not commit).
    Status begin();
    Status commit();
    // After a file below `root` was removed or renamed away.
    Status forget(const std::string& root, const std::string& relative);

    // A file below `root` with the same bytes as the open file `source`: rows of its size
    // first (none: nothing is read); with `sourceName` and `sourceMtimeNs`, a row of that name
    // whose time is the same or shifted as a camera's clock moves is compared by bytes before
    // any digest is read; then the source's digest (`sourceDigest` if known) against the rows',
    // each equal one confirmed byte by byte. The source itself (the same device and inode)
    // is never its own twin. None when no file is. `among`: which rows are looked at.
    Result<std::optional<IndexedTwin>>
    findTwin(const std::string& root, int source,
             const std::optional<ContentDigest>& sourceDigest = std::nullopt,
             const std::string& sourceName = {}, std::optional<std::int64_t> sourceMtimeNs = {},
             TwinRows among = TwinRows::Any);

private:
    ContentIndex(sqlite3* db, std::string path, Digester digester);
    Status execute(const char* sql);
    // The statement of `sql`, prepared the first time, reset and unbound.
    Statement& prepared(const std::string& sql);
    Status bringUp();
    Result<std::int64_t> rootId(const std::string& root);
    // record(), with the row marked as the sort's or left as it was.
    Status write(const std::string& root, const std::string& relative, int fd,
                 const std::optional<ContentDigest>& digest, bool sorted);
    Failure failure() const;

    sqlite3* db_;
    std::string path_;
    std::map<std::string, std::int64_t> rootIds_; // the roots' numbers met so far
    // The statements of every lookup and record, prepared once (by their text).
    std::map<std::string, std::unique_ptr<Statement>> prepared_;
    Digester digester_;
};

} // namespace brelk
