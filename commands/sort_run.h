// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_host.h"
#include "commands/sort_summary.h"
#include "core/date_text.h"
#include "core/result.h"
#include "core/results_list.h"
#include "platform/dates/date_readers.h"

#include <string>

namespace brelk {

// The rows of a sort: for each row from 1 to total - 1, in order: service the window, return
// if a stop was asked, show the row, work out its destination folder below `base`, make it,
// show the source and transfer the file there. Files go in durable groups (TransferGroup); the
// group so far is finished on every way out, and every failure is reported to the host once
// and kept in the summary. A cancel in the progress window skips that file without a report.
// A failure every later file would meet too (stopsTheSort: the disk full, read-only, failing,
// gone) or a journal that can't be written stops the sort after the group begun; such a
// failure is reported to the host once, its repeats only kept in the summary, which counts
// the rows not begun.
// Returns what the sort did, or the conversion error of a row whose date text is no date,
// which ends the sort at that row; either way the host is given the summary at the end.
// The dates taken of the rows sorted by them are read by `readers`, a few rows ahead; without
// them, readers are started when the first such row comes.
Result<SortSummary> runSortRows(const ResultsList& list, int total, const std::string& base,
                                const DateSettings& dates, SortHost& host,
                                DateReaders* readers = nullptr);

} // namespace brelk
