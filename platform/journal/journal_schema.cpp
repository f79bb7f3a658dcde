// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/journal/journal_schema.h"

#include <string>

namespace brelk {

namespace {

// Version 4. The numbers stored for fates, marks, states, kinds and modes are those written
// out in sort_journal.h; failures are stored by the names core/failure.h gives them. A file's
// paths are its folder's number in the sort (file_folders) and its name: a folder's path is
// stored once per sort. A sort's counts are kept in its row by the triggers below, so that the
// list never counts files.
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
    source BLOB NOT NULL DEFAULT x'',
    sorted INTEGER NOT NULL DEFAULT 0,
    undoable INTEGER NOT NULL DEFAULT 0,
    undone INTEGER NOT NULL DEFAULT 0);
CREATE TABLE folders(
    sort INTEGER NOT NULL,
    path BLOB NOT NULL,
    dev INTEGER NOT NULL,
    ino INTEGER NOT NULL);
CREATE TABLE levels(
    sort INTEGER NOT NULL,
    path BLOB NOT NULL,
    dev INTEGER NOT NULL,
    ino INTEGER NOT NULL,
    link INTEGER NOT NULL,
    PRIMARY KEY(sort, path)) WITHOUT ROWID;
CREATE INDEX sorts_by_undoes ON sorts(undoes);
)";

// The files of version 4 and on. A file leaves only with its sort.
constexpr const char* kFiles = R"(
CREATE TABLE file_folders(
    sort INTEGER NOT NULL,
    id INTEGER NOT NULL,
    path BLOB NOT NULL,
    PRIMARY KEY(sort, id)) WITHOUT ROWID;
CREATE TABLE files(
    sort INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    src_folder INTEGER NOT NULL,
    src_name BLOB NOT NULL,
    mode INTEGER NOT NULL,
    src_dev INTEGER, src_ino INTEGER, src_size INTEGER, src_mtime INTEGER, src_ctime INTEGER,
    dst_folder INTEGER,
    dst_name BLOB,
    dst_dev INTEGER, dst_ino INTEGER, dst_size INTEGER, dst_mtime INTEGER, dst_ctime INTEGER,
    fate INTEGER NOT NULL,
    fail_kind TEXT, fail_step TEXT, fail_errno INTEGER, fail_path BLOB,
    undo INTEGER NOT NULL DEFAULT 0,
    dst_temp BLOB,
    PRIMARY KEY(sort, seq)) WITHOUT ROWID;
CREATE INDEX files_by_inode ON files(src_ino);
CREATE INDEX folders_by_sort ON folders(sort);
)";

// What keeps the sorts' counts (version 4). A list of more than two values after IN makes
// SQLite build a temporary index each time the trigger runs, for every file written: the
// fates are compared one by one instead.
constexpr const char* kCounting = R"(
CREATE TRIGGER files_counted AFTER INSERT ON files BEGIN
    UPDATE sorts SET
        sorted = sorted + (NEW.fate IN (1, 2) OR (NEW.fate = 3 AND NEW.mode = 1)),
        undoable = undoable + ((NEW.fate BETWEEN 0 AND 3 OR NEW.fate = 7) AND NEW.undo != 1),
        undone = undone + (NEW.undo = 1)
    WHERE id = NEW.sort;
END;
CREATE TRIGGER files_recounted AFTER UPDATE OF fate, mode, undo ON files BEGIN
    UPDATE sorts SET
        sorted = sorted + (NEW.fate IN (1, 2) OR (NEW.fate = 3 AND NEW.mode = 1))
                        - (OLD.fate IN (1, 2) OR (OLD.fate = 3 AND OLD.mode = 1)),
        undoable = undoable + ((NEW.fate BETWEEN 0 AND 3 OR NEW.fate = 7) AND NEW.undo != 1)
                            - ((OLD.fate BETWEEN 0 AND 3 OR OLD.fate = 7) AND OLD.undo != 1),
        undone = undone + (NEW.undo = 1) - (OLD.undo = 1)
    WHERE id = NEW.sort;
END;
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
CREATE TABLE levels(
    sort INTEGER NOT NULL,
    path BLOB NOT NULL,
    dev INTEGER NOT NULL,
    ino INTEGER NOT NULL,
    link INTEGER NOT NULL,
    PRIMARY KEY(sort, path)) WITHOUT ROWID;
CREATE INDEX sorts_by_undoes ON sorts(undoes);
)";

// Version 2 to 3: each path split into its sort's folder and its name, the counts stored.
constexpr const char* kFrom2 = R"(
ALTER TABLE files RENAME TO files_2;
DROP INDEX IF EXISTS files_by_source;
ALTER TABLE sorts ADD COLUMN sorted INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sorts ADD COLUMN undoable INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sorts ADD COLUMN undone INTEGER NOT NULL DEFAULT 0;
)";

constexpr const char* kFrom2Rows = R"(
CREATE TEMP TABLE paths_2(sort INTEGER NOT NULL, path BLOB NOT NULL, PRIMARY KEY(sort, path))
    WITHOUT ROWID;
INSERT OR IGNORE INTO paths_2 SELECT sort, brelk_folder(source) FROM files_2;
INSERT OR IGNORE INTO paths_2 SELECT sort, brelk_folder(destination) FROM files_2
    WHERE destination != x'';
INSERT INTO file_folders(sort, id, path)
    SELECT sort, ROW_NUMBER() OVER (PARTITION BY sort ORDER BY path), path FROM paths_2;
CREATE TEMP TABLE folder_ids_2(sort INTEGER NOT NULL, path BLOB NOT NULL, id INTEGER NOT NULL,
    PRIMARY KEY(sort, path)) WITHOUT ROWID;
INSERT INTO folder_ids_2 SELECT sort, path, id FROM file_folders;
INSERT INTO files(sort, seq, src_folder, src_name, mode, src_dev, src_ino, src_size, src_mtime,
        src_ctime, dst_folder, dst_name, dst_dev, dst_ino, dst_size, dst_mtime, dst_ctime, fate,
        fail_kind, fail_step, fail_errno, fail_path, undo)
    SELECT f.sort, f.seq, s.id, brelk_name(f.source), f.mode, f.src_dev, f.src_ino, f.src_size,
        f.src_mtime, f.src_ctime, d.id,
        CASE WHEN f.destination = x'' THEN NULL ELSE brelk_name(f.destination) END,
        f.dst_dev, f.dst_ino, f.dst_size, f.dst_mtime, f.dst_ctime, f.fate, f.fail_kind,
        f.fail_step, f.fail_errno, f.fail_path, f.undo
    FROM files_2 f
    JOIN folder_ids_2 s ON s.sort = f.sort AND s.path = brelk_folder(f.source)
    LEFT JOIN folder_ids_2 d ON f.destination != x'' AND d.sort = f.sort AND
        d.path = brelk_folder(f.destination);
DROP TABLE files_2;
DROP TABLE paths_2;
DROP TABLE folder_ids_2;
)";

// Version 3 to 4: a file being named keeps the name of the hidden temporary that holds its data
// (in its destination's folder), so that an undo can tell a name still to come from one given.
constexpr const char* kFrom3 = R"(
ALTER TABLE files ADD COLUMN dst_temp BLOB;
)";

// Version 4 to 5: the counting triggers rewritten (kCounting).
constexpr const char* kFrom4 = R"(
DROP TRIGGER files_counted;
DROP TRIGGER files_recounted;
)";

// The folder part of a path, up to and with its last '/' (empty for a bare name), and the name
// after it: the two together are the path's bytes again.
void pathPart(sqlite3_context* context, int, sqlite3_value** values, bool folder) {
    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(values[0]));
    const int size = sqlite3_value_bytes(values[0]);
    const std::string path =
        bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
    const std::size_t cut = journalFolderLength(path);
    const std::string part = folder ? path.substr(0, cut) : path.substr(cut);
    sqlite3_result_blob(context, part.data(), static_cast<int>(part.size()), SQLITE_TRANSIENT);
}

void folderPart(sqlite3_context* context, int count, sqlite3_value** values) {
    pathPart(context, count, values, true);
}

void namePart(sqlite3_context* context, int count, sqlite3_value** values) {
    pathPart(context, count, values, false);
}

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

// The steps from `version` (tables: whether there are any) to this version.
std::string stepsFrom(int version, bool tables) {
    if (!tables) {
        return std::string(kTables) + kFiles + kCounting;
    }
    if (version == 3) {
        return std::string(kFrom3) + kFrom4 + kCounting;
    }
    if (version == 4) {
        return std::string(kFrom4) + kCounting;
    }
    std::string steps = version < 2 ? kFrom0 : "";
    steps += std::string(kFrom2) + kFiles + kCounting + kFrom2Rows;
    // Counted once here; the triggers keep them from now on.
    steps += "UPDATE sorts SET "
             "sorted = (SELECT COUNT(*) FROM files WHERE sort = id AND (fate IN (1, 2) OR "
             "(fate = 3 AND mode = 1))), "
             "undoable = (SELECT COUNT(*) FROM files WHERE sort = id AND "
             "fate IN (0, 1, 2, 3, 7) AND undo != 1), "
             "undone = (SELECT COUNT(*) FROM files WHERE sort = id AND undo = 1);";
    return steps;
}

} // namespace

std::size_t journalFolderLength(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

int bringUpJournal(sqlite3* db) {
    int version = 0;
    // A journal of this version is only read here: no write lock for a window that lists it.
    if (int code = userVersion(db, version); code != SQLITE_OK || version == kJournalVersion) {
        return code;
    }
    for (const auto& [name, part] :
         {std::pair{"brelk_folder", &folderPart}, std::pair{"brelk_name", &namePart}}) {
        if (int code = sqlite3_create_function(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                               nullptr, part, nullptr, nullptr);
            code != SQLITE_OK) {
            return code;
        }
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
    // Rows rewritten (before version 3); a column added or triggers replaced free no page.
    const bool rewritten = code == SQLITE_OK && version < 3 && tables;
    if (code == SQLITE_OK && version < kJournalVersion) {
        code = exec(db, stepsFrom(version, tables) +
                            "PRAGMA user_version = " + std::to_string(kJournalVersion) + ";");
    }
    if (code != SQLITE_OK) {
        // The failure stays the one told: the rollback's own code is not kept.
        const int failed = code;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failed;
    }
    if (code = exec(db, "COMMIT"); code != SQLITE_OK || !rewritten) {
        return code;
    }
    // The old rows' pages are given back once. A VACUUM that can't run (no room for its copy)
    // leaves a journal that works, only larger.
    exec(db, "VACUUM");
    return SQLITE_OK;
}

} // namespace brelk
