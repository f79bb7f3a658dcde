#pragma once

#include "commands/sort_host.h"
#include "core/date_text.h"
#include "core/result.h"
#include "core/results_list.h"
#include "platform/dates/date_readers.h"

#include <string>

namespace brelk {

// The rows of a sort: for each row from 1 to total - 1, in order: service the window, return
// if a stop was asked, show the row, work out its destination folder below `base`, make it,
// show the source and transfer the file there. Files go in durable groups (TransferGroup); the
// group so far is finished on every way out, and every failure is reported to the host once.
// A cancel in the progress window skips that file without a report. Returns what the sort did,
// or the conversion error of a row whose date text is no date, which ends the sort at that row.
struct SortSummary {
    bool completed = false; // false: a stop was asked
    int identical = 0;      // files skipped because their identical twin was there already
    int undated = 0;        // files sorted by date taken that had none: their mtime was used
    int unreadable = 0;     // ... and those whose date couldn't be read: their mtime too
};
// The dates taken of the rows sorted by them are read by `readers`, a few rows ahead; without
// them, readers are started when the first such row comes.
Result<SortSummary> runSortRows(const ResultsList& list, int total, const std::string& base,
                                const DateSettings& dates, SortHost& host,
                                DateReaders* readers = nullptr);

// The status a finished sort shows, empty when there is nothing to say: how many files were
// skipped as identical, how many had no date taken, whose date taken couldn't be read.
std::string sortSummaryText(const SortSummary& summary);

} // namespace brelk
