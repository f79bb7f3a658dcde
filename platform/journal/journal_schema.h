// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>

namespace brelk {

// The journal's layout now; PRAGMA user_version holds it.
inline constexpr int kJournalVersion = 5;

// Makes the tables of a new journal, or brings one of an earlier version up to this one, in one
// transaction: SQLITE_OK, or the code of the call that failed. A journal of a later version is
// left as it is (SQLITE_MISMATCH).
int bringUpJournal(sqlite3* db);

// How much of `path` is its folder as the journal stores it: up to and with its last '/'.
std::size_t journalFolderLength(const std::string& path);

} // namespace brelk
