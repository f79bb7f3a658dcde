// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A prepared statement of the sorts' journal, for the journal's own files.
#include "core/failure.h"
#include "core/file_stamp.h"
#include "core/result.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace brelk {

// What the last call of `db` failed with, as a failure that names the journal at `path`: the
// SQLite code decides the kind, the system's errno is kept where there is one.
Failure journalFailure(sqlite3* db, const std::string& path);
// The same for a result `code` and the system's errno behind it.
Failure journalFailure(int code, int systemError, const std::string& path);

// The database at `path` opened for reading and writing (made, and its folder, when missing),
// with SQLite's extended result codes and another writer waited for up to `busyWaitMs`: the
// journal's and the content index's common start.
Result<sqlite3*> openDatabaseFile(const std::string& path, int busyWaitMs);

// Whether the process that wrote `owner` (a sort's "boot:pid") is gone: another boot, or no
// such process.
bool journalOwnerGone(const std::string& owner);

// A prepared statement, finalized however the function leaves.
class Statement {
public:
    enum class Step { Row, End, Failed };

    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return stmt_ != nullptr; }
    // Ready to run again from the start, with no values bound.
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    void bind(int at, std::int64_t value) { sqlite3_bind_int64(stmt_, at, value); }
    void bind(int at, const std::string& bytes) {
        sqlite3_bind_blob(stmt_, at, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    void bindText(int at, const std::string& text) {
        sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bindNull(int at) { sqlite3_bind_null(stmt_, at); }
    // Five columns: device, inode, size, mtime, ctime; nulls for none.
    void bindStamp(int at, const std::optional<FileStamp>& stamp);
    // Four columns: kind and step by their stored names, errno, path; nulls for none.
    void bindFailure(int at, const std::optional<Failure>& failure);

    // Runs a statement that returns no rows, ready to be bound again: whether it ran.
    bool run() {
        const int done = sqlite3_step(stmt_);
        if (done != SQLITE_DONE) {
            return false; // the error stays for journalFailure(); reset would not change it
        }
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return true;
    }
    // The next row, the end, or a failure (busy past the wait, damaged, an I/O error): never
    // a failure taken for the end.
    Step next() {
        switch (sqlite3_step(stmt_)) {
        case SQLITE_ROW:
            return Step::Row;
        case SQLITE_DONE:
            return Step::End;
        default:
            return Step::Failed;
        }
    }

    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string bytes(int column) const;
    std::optional<FileStamp> stamp(int column) const;
    std::optional<Failure> failure(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace brelk
