// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"
#include "core/folder_scan.h"
#include "core/result.h"
#include "core/results_list.h"

#include <string>
#include <vector>

namespace brelk {

// A search: lists every file below `folder` (the current folder when empty) whose name matches
// `pattern` ("*.*" when empty) into `list`, asking `host` as it goes (ScanHost: the servicing,
// the stop flag, the append mode, the counter).
//
// The list comes as a reset leaves it (the header, one empty row) or, in append mode, holding
// the rows of earlier searches, which a new row then follows. Rows are written from row 1 on,
// and the empty row being filled is dropped at the end unless it is the only one.
//
// The folders are read with `search`; without one, with the read-ahead search
// (PrefetchingDirectorySearch). Returns whether the search went to its end and the folders below
// the start it could not read in full (their files are missing from the list, and the person
// must be told), or the reason the start folder could not be read (the list is then as an
// empty search leaves it).
struct SearchSummary {
    bool completed = false;             // false: a stop was asked
    std::vector<Failure> unreadFolders; // in the walk's order, each once
};
Result<SearchSummary> runSearch(const std::string& folder, const std::string& pattern,
                                ResultsList& list, const DateSettings& dates, ScanHost& host,
                                DirectorySearch* search = nullptr);

} // namespace brelk
