// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal/journal_statement.h"

#include "core/debug_log.h"
#include "platform/transfer/destination_folders.h"

#include <cerrno>

namespace brelk {

// Reads the codes the handle holds for its last call, so it has to run before another call on `db`
// replaces them. A null `db`, which sqlite3_open_v2 leaves when it can't allocate a handle, counts
// as SQLITE_CANTOPEN with no errno.
Failure journalFailure(sqlite3* db, const std::string& path) {
    return journalFailure(db != nullptr ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN,
                          db != nullptr ? sqlite3_system_errno(db) : 0, path);
}

Result<sqlite3*> openDatabaseFile(const std::string& path, int busyWaitMs) {
    using R = Result<sqlite3*>;
    const std::size_t slash = path.rfind('/');
    // A bare name, or a file directly under the root, has no folder to make: "/j.sqlite" has its
    // slash at 0, while "a/j.sqlite" has it at 1 and makes "a".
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
    if (opened != SQLITE_OK) {
        // Taken before the close, since the codes live in the handle. A failed open can still
        // leave a handle to close, and sqlite3_close accepts a null one.
        const Failure failed = journalFailure(db, path);
        sqlite3_close(db);
        return R::failure(failed);
    }
    // Set after the open, so a failed open is judged without it; journalFailure() copes with both
    // forms of code.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyWaitMs);
    return R::success(db);
}

Failure journalFailure(int code, int system, const std::string& path) {
    // The low byte is the primary code, the bits above it the detail: SQLITE_IOERR_READ is 266,
    // and 266 & 0xff is 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_MISMATCH:
        return Failure{FailureKind::JournalNewer, 0, path, {}};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // SQLite's own busy handler has waited its time (sqlite3_busy_timeout) by now.
        BRELK_DEBUG(Journal) << "database still busy after its wait (SQLite " << code
                             << "): " << path;
        return Failure{FailureKind::JournalBusy, 0, path, {}};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Failure{FailureKind::JournalDamaged, 0, path, {}};
    case SQLITE_FULL:
        return Failure{FailureKind::JournalUnwritable, ENOSPC, path, {}};
    case SQLITE_READONLY:
        return Failure{FailureKind::JournalUnwritable, system != 0 ? system : EACCES, path, {}};
    case SQLITE_CANTOPEN:
        // A folder where the journal should be is no journal either.
        if (system == EISDIR) {
            return Failure{FailureKind::JournalDamaged, 0, path, {}};
        }
        return Failure{FailureKind::JournalUnwritable, system, path, {}};
    case SQLITE_IOERR:
        return Failure{FailureKind::JournalUnwritable, system != 0 ? system : EIO, path, {}};
    default:
        return Failure{FailureKind::JournalUnwritable, system, path, {}};
    }
}

void Statement::bindStamp(int at, const std::optional<FileStamp>& stamp) {
    if (!stamp) {
        // All five go null together, which is why stamp() needs to test the first column only.
        for (int i = 0; i < 5; ++i) {
            bindNull(at + i);
        }
        return;
    }
    // SQLite's integers are signed: a device or inode past that range is stored as a negative
    // number, and stamp() casts it back to the same bits.
    bind(at, static_cast<std::int64_t>(stamp->device));
    bind(at + 1, static_cast<std::int64_t>(stamp->inode));
    bind(at + 2, stamp->size);
    bind(at + 3, stamp->mtimeNs);
    bind(at + 4, stamp->ctimeNs);
}

void Statement::bindFailure(int at, const std::optional<Failure>& failure) {
    if (!failure) {
        for (int i = 0; i < 4; ++i) {
            bindNull(at + i);
        }
        return;
    }
    bindText(at, failureKindName(failure->kind));
    bindText(at + 1, failureStepName(failure->step));
    bind(at + 2, static_cast<std::int64_t>(failure->error));
    bind(at + 3, failure->path);
}

std::string Statement::bytes(int column) const {
    // The blob is asked for before its size, so that the size is that of the blob form. A null or
    // empty value gives a null pointer, and so an empty string.
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return data == nullptr
               ? std::string()
               : std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::optional<FileStamp> Statement::stamp(int column) const {
    if (isNull(column)) {
        return std::nullopt;
    }
    return FileStamp{static_cast<std::uint64_t>(integer(column)),
                     static_cast<std::uint64_t>(integer(column + 1)), integer(column + 2),
                     integer(column + 3), integer(column + 4)};
}

std::optional<Failure> Statement::failure(int column) const {
    if (isNull(column)) {
        return std::nullopt;
    }
    // The columns run kind, step, errno, path, but Failure takes kind, errno, path, step: hence
    // the offsets 0, 2, 3, 1.
    return Failure{failureKindNamed(bytes(column)), static_cast<int>(integer(column + 2)),
                   bytes(column + 3), failureStepNamed(bytes(column + 1))};
}

} // namespace brelk
