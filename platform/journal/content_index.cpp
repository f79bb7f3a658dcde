// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal/content_index.h"

#include "core/shifted_clock.h"
#include "platform/journal/journal_statement.h"
#include "platform/journal/sort_journal.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/same_bytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace brelk {

namespace {

// 2: the rows a sort wrote are told from those a walk found (files.sorted), each root keeps
// the number of its last walk (roots.walk), and a twin is looked up by its name or its digest
// through an index, not among every file of its size.
constexpr int kIndexVersion = 2;

constexpr const char* kSchema =
    "CREATE TABLE roots(id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE,"
    " walk INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE files(root INTEGER NOT NULL, path BLOB NOT NULL, size INTEGER NOT NULL,"
    " mtime INTEGER NOT NULL, high INTEGER NOT NULL, low INTEGER NOT NULL,"
    " walk INTEGER NOT NULL DEFAULT 0, sorted INTEGER NOT NULL DEFAULT 0,"
    " name BLOB NOT NULL DEFAULT x'', PRIMARY KEY (root, path)) WITHOUT ROWID;"
    "CREATE INDEX files_by_content ON files(root, size, high, low);"
    "CREATE INDEX files_by_name ON files(root, name, size);";

// Its rows are of files walked, none a sort's: read again by the next walk.
constexpr const char* kFromVersion1 =
    "DROP INDEX files_by_size; DELETE FROM files;"
    "ALTER TABLE roots ADD COLUMN walk INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE files ADD COLUMN sorted INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE files ADD COLUMN name BLOB NOT NULL DEFAULT x'';"
    "CREATE INDEX files_by_content ON files(root, size, high, low);"
    "CREATE INDEX files_by_name ON files(root, name, size);";

// A row once written by a sort stays the sort's; a walk that reads it again keeps that.
// A walk's row, with its number (?7).
constexpr const char* kUpsert =
    "INSERT INTO files(root, path, size, mtime, high, low, walk, sorted, name) VALUES (?1, ?2, ?3, "
    "?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT(root, path) DO UPDATE SET size = excluded.size, mtime = "
    "excluded.mtime, high = excluded.high, low = excluded.low, walk = excluded.walk, sorted = "
    "MAX(sorted, excluded.sorted)";
// A sort's row, with the number of its root's walk as it stands (root ?7) taken in the same
// statement: a walk begun in another program meanwhile keeps the row.
constexpr const char* kRecord =
    "INSERT INTO files(root, path, size, mtime, high, low, walk, sorted, name) VALUES (?1, ?2, ?3, "
    "?4, ?5, ?6, (SELECT walk FROM roots WHERE id = ?7), ?8, ?9) ON CONFLICT(root, path) DO UPDATE "
    "SET "
    "size = excluded.size, mtime = excluded.mtime, high = excluded.high, low = excluded.low, "
    "walk = excluded.walk, sorted = MAX(sorted, excluded.sorted)";

std::int64_t mtimeNs(const struct stat& info) {
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// Digests are stored as two signed 64-bit columns, bit for bit.
std::int64_t column(std::uint64_t half) {
    return static_cast<std::int64_t>(half);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// A regular file below the open root, opened without following a link at its last level.
FileDescriptor openBelow(int rootFd, const std::string& relative) {
    return FileDescriptor(
        ::openat(rootFd, relative.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

struct Row {
    std::string path;
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    ContentDigest digest;
};

} // namespace

ContentIndex::ContentIndex(sqlite3* db, std::string path, Digester digester)
    : db_(db), path_(std::move(path)), digester_(std::move(digester)) {
    if (!digester_) {
        digester_ = digestOfDescriptor;
    }
}

ContentIndex::~ContentIndex() {
    prepared_.clear(); // finalized before the database is closed
    sqlite3_close(db_);
}

std::string ContentIndex::defaultPath() {
    const std::string journal = SortJournal::defaultPath();
    return journal.substr(0, journal.rfind('/') + 1) + "content-index.sqlite";
}

Result<std::string> ContentIndex::setAside(const std::string& path) {
    return SortJournal::setAside(path);
}

Failure ContentIndex::failure() const {
    return journalFailure(db_, path_);
}

Status ContentIndex::execute(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK
               ? succeeded()
               : Status::failure(failure());
}

Result<std::unique_ptr<ContentIndex>> ContentIndex::open(const std::string& path, int busyWaitMs,
                                                         Digester digester) {
    using R = Result<std::unique_ptr<ContentIndex>>;
    Result<sqlite3*> db = openDatabaseFile(path, busyWaitMs);
    if (!db) {
        return R::failure(db.reason());
    }
    std::unique_ptr<ContentIndex> index(new ContentIndex(db.value(), path, std::move(digester)));
    // A cache of what the disks show: a row lost to a power cut is only read again.
    // Another program making the same new index holds it for a moment: the change of journal
    // mode, which can't wait for it as other statements do (it would deadlock), is tried again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyWaitMs);
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        Status done = index->execute(sql);
        while (!done && done.reason().kind == FailureKind::JournalBusy &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            done = index->execute(sql);
        }
        if (!done) {
            return R::failure(done.reason());
        }
    }
    if (const Status up = index->bringUp(); !up) {
        return R::failure(up.reason());
    }
    return R::success(std::move(index));
}

Status ContentIndex::bringUp() {
    if (const Status begun = execute("BEGIN IMMEDIATE"); !begun) {
        return begun;
    }
    Statement version(db_, "PRAGMA user_version");
    if (!version.valid() || version.next() != Statement::Step::Row) {
        const Failure failed = failure();
        static_cast<void>(execute("ROLLBACK")); // the first failure is the one told
        return Status::failure(failed);
    }
    const std::int64_t found = version.integer(0);
    Status done = succeeded();
    if (found > kIndexVersion) {
        done = Status::failure(Failure{FailureKind::JournalNewer, 0, path_, {}});
    } else if (found < kIndexVersion) {
        const std::string steps = found == 0 ? kSchema : kFromVersion1;
        done = execute(
            (steps + "PRAGMA user_version = " + std::to_string(kIndexVersion) + ";").c_str());
    }
    if (!done) {
        static_cast<void>(execute("ROLLBACK")); // the first failure is the one told
        return done;
    }
    return execute("COMMIT");
}

Result<std::int64_t> ContentIndex::rootId(const std::string& root) {
    using R = Result<std::int64_t>;
    // A root's row, once there, is never removed: its number is kept.
    if (const auto known = rootIds_.find(root); known != rootIds_.end()) {
        return R::success(known->second);
    }
    Statement insert(db_, "INSERT OR IGNORE INTO roots(path) VALUES (?)");
    insert.bind(1, root);
    if (!insert.valid() || !insert.run()) {
        return R::failure(failure());
    }
    Statement select(db_, "SELECT id FROM roots WHERE path = ?");
    select.bind(1, root);
    if (!select.valid() || select.next() != Statement::Step::Row) {
        return R::failure(failure());
    }
    rootIds_[root] = select.integer(0);
    return R::success(select.integer(0));
}

Statement& ContentIndex::prepared(const std::string& sql) {
    std::unique_ptr<Statement>& kept = prepared_[sql];
    if (!kept) {
        kept = std::make_unique<Statement>(db_, sql.c_str());
    }
    kept->reset();
    return *kept;
}

Status ContentIndex::begin() {
    return execute("BEGIN IMMEDIATE");
}

Status ContentIndex::commit() {
    if (const Status done = execute("COMMIT"); !done) {
        static_cast<void>(execute("ROLLBACK")); // the first failure is the one told
        return done;
    }
    return succeeded();
}

Status ContentIndex::record(const std::string& root, const std::string& relative, int fd,
                            const std::optional<ContentDigest>& digest) {
    return write(root, relative, fd, digest, true);
}

Status ContentIndex::write(const std::string& root, const std::string& relative, int fd,
                           const std::optional<ContentDigest>& digest, bool sorted) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return Status::failure(failureFromError(errno, joined(root, relative)));
    }
    ContentDigest content;
    if (digest) {
        content = *digest;
    } else {
        Result<ContentDigest> read = digester_(fd, {});
        if (!read) {
            return Status::failure(
                during(read.reason(), FailureStep::None, joined(root, relative)));
        }
        content = read.value();
    }
    const Result<std::int64_t> id = rootId(root);
    if (!id) {
        return Status::failure(id.reason());
    }
    Statement& upsert = prepared(kRecord);
    upsert.bind(1, id.value());
    upsert.bind(2, relative);
    upsert.bind(3, static_cast<std::int64_t>(info.st_size));
    upsert.bind(4, mtimeNs(info));
    upsert.bind(5, column(content.high));
    upsert.bind(6, column(content.low));
    upsert.bind(7, id.value());
    upsert.bind(8, std::int64_t{sorted ? 1 : 0});
    upsert.bind(9, baseName(relative));
    return upsert.valid() && upsert.run() ? succeeded() : Status::failure(failure());
}

Status ContentIndex::forget(const std::string& root, const std::string& relative) {
    Statement remove(db_, "DELETE FROM files WHERE root = (SELECT id FROM roots WHERE path = ?) "
                          "AND path = ?");
    remove.bind(1, root);
    remove.bind(2, relative);
    return remove.valid() && remove.run() ? succeeded() : Status::failure(failure());
}

Result<IndexWalk> ContentIndex::build(const std::string& root, IndexWalkHost& host) {
    using R = Result<IndexWalk>;
    const FileDescriptor rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat rootInfo {};
    if (!rootFd.valid() || ::fstat(rootFd.get(), &rootInfo) != 0) {
        return R::failure(failureFromError(errno, root, FailureStep::ReadingFolder));
    }
    const Result<std::int64_t> id = rootId(root);
    if (!id) {
        return R::failure(id.reason());
    }
    // Each walk marks the rows it sees with its own number, and so does a sort that records a
    // file meanwhile; the rows of older numbers left at its end are of files gone. Taken in
    // one statement: two walks at once get numbers of their own.
    Statement last(db_, "UPDATE roots SET walk = walk + 1 WHERE id = ? RETURNING walk");
    last.bind(1, id.value());
    if (!last.valid() || last.next() != Statement::Step::Row) {
        return R::failure(failure());
    }
    const std::int64_t number = last.integer(0);
    if (last.next() != Statement::Step::End) {
        return R::failure(failure());
    }

    IndexWalk walk;
    std::vector<std::string> folders{std::string()};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        const int fd = folder.empty() ? ::fcntl(rootFd.get(), F_DUPFD_CLOEXEC, 0)
                                      : ::openat(rootFd.get(), folder.c_str(),
                                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR* opened = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (opened == nullptr) {
            if (fd >= 0) {
                ::close(fd);
            }
            ++walk.unreadable;
            continue;
        }
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(opened, ::closedir);
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (entry == nullptr) {
                walk.unreadable += errno != 0 ? 1 : 0;
                break;
            }
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            if (!host.keepGoing()) {
                return R::failure(failureOf(FailureKind::Cancelled, root));
            }
            struct stat info {};
            if (::fstatat(::dirfd(dir.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                ++walk.unreadable;
                continue;
            }
            const std::string relative = joined(folder, name);
            if (S_ISDIR(info.st_mode) && info.st_dev == rootInfo.st_dev) {
                folders.push_back(relative);
                continue;
            }
            // A sort's hidden temporary is no file of the archive.
            if (!S_ISREG(info.st_mode) ||
                (name.starts_with(".brelk-") && name.ends_with(".part"))) {
                continue;
            }
            ++walk.files;
            Statement known(db_, "SELECT size, mtime FROM files WHERE root = ? AND path = ?");
            known.bind(1, id.value());
            known.bind(2, relative);
            const Statement::Step step = known.valid() ? known.next() : Statement::Step::Failed;
            if (step == Statement::Step::Failed) {
                return R::failure(failure());
            }
            const bool unchanged = step == Statement::Step::Row &&
                                   known.integer(0) == info.st_size &&
                                   known.integer(1) == mtimeNs(info);
            known.reset(); // its read ends before the writes below
            if (unchanged) {
                Statement seen(db_, "UPDATE files SET walk = ? WHERE root = ? AND path = ?");
                seen.bind(1, number);
                seen.bind(2, id.value());
                seen.bind(3, relative);
                if (!seen.valid() || !seen.run()) {
                    return R::failure(failure());
                }
            } else {
                const FileDescriptor file = openBelow(::dirfd(dir.get()), name);
                struct stat before {};
                struct stat after {};
                const Result<ContentDigest> digest =
                    file.valid() && ::fstat(file.get(), &before) == 0
                        ? digester_(file.get(), [&host] { return host.keepGoing(); })
                        : Result<ContentDigest>::failure(failureFromError(errno));
                if (!digest && digest.reason().kind == FailureKind::Cancelled) {
                    return R::failure(failureOf(FailureKind::Cancelled, root));
                }
                // A file written to while it was read has no digest of its own yet.
                if (!digest || ::fstat(file.get(), &after) != 0 ||
                    after.st_size != before.st_size || mtimeNs(after) != mtimeNs(before)) {
                    ++walk.unreadable;
                    continue;
                }
                Statement upsert(db_, kUpsert);
                upsert.bind(1, id.value());
                upsert.bind(2, relative);
                upsert.bind(3, static_cast<std::int64_t>(after.st_size));
                upsert.bind(4, mtimeNs(after));
                upsert.bind(5, column(digest.value().high));
                upsert.bind(6, column(digest.value().low));
                upsert.bind(7, number);
                upsert.bind(8, std::int64_t{0});
                upsert.bind(9, name);
                if (!upsert.valid() || !upsert.run()) {
                    return R::failure(failure());
                }
                ++walk.digested;
                walk.bytes += static_cast<std::uint64_t>(after.st_size);
            }
            host.progress(walk);
        }
    }
    // Rows of files no longer there, known only once every folder was read.
    if (walk.unreadable == 0) {
        Statement gone(db_, "DELETE FROM files WHERE root = ? AND walk < ?");
        gone.bind(1, id.value());
        gone.bind(2, number);
        if (!gone.valid() || !gone.run()) {
            return R::failure(failure());
        }
    }
    return R::success(walk);
}

Result<std::optional<IndexedTwin>> ContentIndex::findTwin(
    const std::string& root, int source, const std::optional<ContentDigest>& sourceDigest,
    const std::string& sourceName, std::optional<std::int64_t> sourceMtimeNs, TwinRows among) {
    using R = Result<std::optional<IndexedTwin>>;
    struct stat sourceInfo {};
    if (::fstat(source, &sourceInfo) != 0) {
        return R::failure(failureFromError(errno));
    }
    const auto size = static_cast<std::int64_t>(sourceInfo.st_size);
    const std::int64_t least = among == TwinRows::Sorted ? 1 : 0;
    const Result<std::int64_t> id = rootId(root);
    if (!id) {
        return R::failure(id.reason());
    }
    // The rows a query through `index` and `sql` (the root ?1, the size ?2, the rows looked at
    // ?3, `bind` the rest) gives, read to their end before anything is written. The index is
    // named: without statistics the planner would walk every row of the root by its key.
    const auto rowsOf =
        [&](const char* index, const std::string& sql,
            const std::function<void(Statement&)>& bind) -> Result<std::vector<Row>> {
        Statement& select =
            prepared(std::string("SELECT path, mtime, high, low FROM files INDEXED BY ") + index +
                     " WHERE root = ?1 AND size = ?2 AND sorted >= ?3" + sql);
        select.bind(1, id.value());
        select.bind(2, size);
        select.bind(3, least);
        bind(select);
        std::vector<Row> rows;
        for (Statement::Step step = select.valid() ? select.next() : Statement::Step::Failed;
             step != Statement::Step::End; step = select.next()) {
            if (step == Statement::Step::Failed) {
                return Result<std::vector<Row>>::failure(failure());
            }
            rows.push_back(Row{select.bytes(0), size, select.integer(1),
                               ContentDigest{static_cast<std::uint64_t>(select.integer(2)),
                                             static_cast<std::uint64_t>(select.integer(3))}});
        }
        select.reset(); // its read ends here
        return Result<std::vector<Row>>::success(std::move(rows));
    };
    // No file of its size: nothing is read.
    const Result<std::vector<Row>> any = rowsOf("files_by_content", " LIMIT 1", [](Statement&) {});
    if (!any) {
        return R::failure(any.reason());
    }
    if (any.value().empty()) {
        return R::success(std::nullopt);
    }
    const FileDescriptor rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd.valid()) {
        return R::failure(failureFromError(errno, root, FailureStep::ReadingFolder));
    }
    // The source itself, below the root (a tree sorted again, a link to it): no twin of its
    // own, or a move would remove its only copy.
    const auto isSource = [&](const struct stat& info) {
        return info.st_dev == sourceInfo.st_dev && info.st_ino == sourceInfo.st_ino;
    };
    // Whether the candidate holds the source's bytes, as the disk shows them now.
    const auto confirmed = [&](int candidate, const std::string& relative) -> Result<bool> {
        Result<bool> same = sameBytes(source, candidate);
        if (!same) {
            return Result<bool>::failure(
                during(same.reason(), FailureStep::None, joined(root, relative)));
        }
        return same;
    };

    // A card seen before: the same name and size at the same or a shifted time is read
    // against its source once, before a digest of the whole card is taken.
    if (!sourceName.empty() && sourceMtimeNs) {
        const Result<std::vector<Row>> named =
            rowsOf("files_by_name", " AND name = ?4",
                   [&](Statement& select) { select.bind(4, sourceName); });
        if (!named) {
            return R::failure(named.reason());
        }
        for (const Row& row : named.value()) {
            const FileDescriptor candidate = openBelow(rootFd.get(), row.path);
            struct stat info {};
            if (!candidate.valid() || ::fstat(candidate.get(), &info) != 0 ||
                !S_ISREG(info.st_mode) || info.st_size != sourceInfo.st_size || isSource(info) ||
                !sameTimeOrShiftedClock(mtimeNs(info), *sourceMtimeNs)) {
                continue;
            }
            const Result<bool> same = confirmed(candidate.get(), row.path);
            if (!same) {
                return R::failure(same.reason());
            }
            if (same.value()) {
                return R::success(IndexedTwin{joined(root, row.path), TwinFound::ByNameAndClock});
            }
        }
    }

    ContentDigest wanted;
    if (sourceDigest) {
        wanted = *sourceDigest;
    } else {
        Result<ContentDigest> read = digester_(source, {});
        if (!read) {
            return R::failure(read.reason());
        }
        wanted = read.value();
    }
    // The rows of its digest: a row whose file changed since is read again, and looked at only
    // if it still holds the source's size and digest.
    Result<std::vector<Row>> sameDigest =
        rowsOf("files_by_content", " AND high = ?4 AND low = ?5", [&](Statement& select) {
            select.bind(4, column(wanted.high));
            select.bind(5, column(wanted.low));
        });
    if (!sameDigest) {
        return R::failure(sameDigest.reason());
    }
    for (Row& row : sameDigest.value()) {
        const FileDescriptor candidate = openBelow(rootFd.get(), row.path);
        struct stat info {};
        if (!candidate.valid() || ::fstat(candidate.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            // Gone, or no longer a file: its row says nothing any more.
            if (const Status dropped = forget(root, row.path); !dropped) {
                return R::failure(dropped.reason());
            }
            continue;
        }
        if (info.st_size != row.size || mtimeNs(info) != row.mtime) {
            // Changed since it was indexed: read again, its row brought up to date.
            Result<ContentDigest> again = digester_(candidate.get(), {});
            if (!again) {
                return R::failure(
                    during(again.reason(), FailureStep::None, joined(root, row.path)));
            }
            if (const Status kept = write(root, row.path, candidate.get(), again.value(), false);
                !kept) {
                return R::failure(kept.reason());
            }
            row.digest = again.value();
            if (info.st_size != sourceInfo.st_size) {
                continue;
            }
        }
        if (row.digest != wanted || isSource(info)) {
            continue;
        }
        const Result<bool> same = confirmed(candidate.get(), row.path);
        if (!same) {
            return R::failure(same.reason());
        }
        if (same.value()) {
            return R::success(IndexedTwin{joined(root, row.path), TwinFound::ByDigest});
        }
    }
    return R::success(std::nullopt);
}

} // namespace brelk
