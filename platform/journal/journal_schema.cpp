// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal/journal_schema.h"

#include <string>

namespace brelk {

namespace {

// Version 2. The numbers stored for fates, marks, states, kinds and modes are those written
// out in sort_journal.h; failures are stored by the names core/failure.h gives them.
constexpr const char* kTables = R"(
CREATE TABLE sorts(
    id INTEGER PRIMARY KEY,
    kind INTEGER NOT NULL,
    undoes INTEGER NOT NULL DEFAULT 0,
    started INTEGER NOT NULL,
    ended INTEGER NOT NULL DEFAULT 0,
    base BLOB NOT NULL,
    choices TEXT NOT NULL,
    mode INTEGER NOT NULL,
    state INTEGER NOT NULL,
    owner TEXT NOT NULL,
    source BLOB NOT NULL DEFAULT x'');
CREATE TABLE files(
    sort INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    source BLOB NOT NULL,
    mode INTEGER NOT NULL,
    src_dev INTEGER, src_ino INTEGER, src_size INTEGER, src_mtime INTEGER, src_ctime INTEGER,
    destination BLOB NOT NULL DEFAULT x'',
    dst_dev INTEGER, dst_ino INTEGER, dst_size INTEGER, dst_mtime INTEGER, dst_ctime INTEGER,
    fate INTEGER NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    fail_kind TEXT, fail_step TEXT, fail_errno INTEGER, fail_path BLOB,
    undo INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY(sort, seq)) WITHOUT ROWID;
CREATE TABLE folders(
    sort INTEGER NOT NULL,
    path BLOB NOT NULL,
    dev INTEGER NOT NULL,
    ino INTEGER NOT NULL);
)";

// What version 2 adds to every journal: the levels of the sorts' folders, and the look-up of a
// later sort's files by their source.
constexpr const char* kVersion2 = R"(
CREATE TABLE levels(
    sort INTEGER NOT NULL,
    path BLOB NOT NULL,
    dev INTEGER NOT NULL,
    ino INTEGER NOT NULL,
    link INTEGER NOT NULL,
    PRIMARY KEY(sort, path)) WITHOUT ROWID;
CREATE INDEX files_by_source ON files(source);
CREATE INDEX sorts_by_undoes ON sorts(undoes);
)";

// Version 0 (no user_version) to 2: an undo's marks move from the fate to a column of their
// own, so that an undone file still counts as sorted; failures get typed columns.
constexpr const char* kFrom0 = R"(
ALTER TABLE sorts ADD COLUMN source BLOB NOT NULL DEFAULT x'';
ALTER TABLE files ADD COLUMN fail_kind TEXT;
ALTER TABLE files ADD COLUMN fail_step TEXT;
ALTER TABLE files ADD COLUMN fail_errno INTEGER;
ALTER TABLE files ADD COLUMN fail_path BLOB;
ALTER TABLE files ADD COLUMN undo INTEGER NOT NULL DEFAULT 0;
UPDATE files SET undo = 1, fate = 2 WHERE fate = 5;
UPDATE files SET undo = 2, fate = 2 WHERE fate = 6;
)";

int userVersion(sqlite3* db, int& version) {
    sqlite3_stmt* stmt = nullptr;
    int code = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(stmt);
        if (code == SQLITE_ROW) {
            version = sqlite3_column_int(stmt, 0);
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return code;
}

int hasTables(sqlite3* db, bool& has) {
    sqlite3_stmt* stmt = nullptr;
    int code = sqlite3_prepare_v2(
        db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'sorts'", -1, &stmt,
        nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(stmt);
        if (code == SQLITE_ROW) {
            has = sqlite3_column_int(stmt, 0) > 0;
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return code;
}

int exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

} // namespace

int bringUpJournal(sqlite3* db) {
    int version = 0;
    // A journal of this version is only read here: no write lock for a window that lists it.
    if (int code = userVersion(db, version); code != SQLITE_OK || version == kJournalVersion) {
        return code;
    }
    // Asked again inside the transaction: two programs opening a new journal at once.
    if (int code = exec(db, "BEGIN IMMEDIATE"); code != SQLITE_OK) {
        return code;
    }
    bool tables = false;
    int code = userVersion(db, version);
    if (code == SQLITE_OK) {
        code = hasTables(db, tables);
    }
    if (code == SQLITE_OK && version > kJournalVersion) {
        code = SQLITE_MISMATCH;
    }
    if (code == SQLITE_OK && version < kJournalVersion) {
        const std::string steps =
            !tables ? std::string(kTables) + kVersion2 : std::string(kFrom0) + kVersion2;
        code = exec(db, steps + "PRAGMA user_version = " + std::to_string(kJournalVersion) + ";");
    }
    if (code != SQLITE_OK) {
        // The failure stays the one told: the rollback's own code is not kept.
        const int failed = code;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failed;
    }
    return exec(db, "COMMIT");
}

} // namespace brelk
