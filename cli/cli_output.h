// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_plan.h"
#include "commands/sort_summary.h"
#include "commands/undo_plan.h"
#include "commands/undo_run.h"
#include "core/failure.h"
#include "platform/journal/sort_journal.h"

#include <optional>
#include <string>

namespace brelk {

// Texts to standard output and standard error, as they are (bytes of paths included).
void writeOut(const std::string& text);
// A line of many (the rows of a dry run): buffered, written by the kilobyte or at flushOut().
void writeOutRow(const std::string& text);
void flushOut();
void writeError(const std::string& text);

// The lines of text name files quoted where a name could rewrite the terminal (quotedName);
// the JSON lines keep a name's bytes.
// A failure in words, its path quoted.
std::string shownFailureText(const Failure& failure);
// The undo's report (undoReportText), its names quoted.
std::string undoReportLines(const UndoSummary& summary);

// The sort's choices in words, as the window's journal shows them: the rule, then the levels.
std::string cliChoicesText(const SortChoices& choices);

// A row of the preview: "SOURCE -> DESTINATION", with a note when it is not transferred.
std::string plannedText(const PlannedRow& row);
// The same as a JSON line: source, destination, outcome (copy, move, identical, stays, fail),
// reason, and date_source (dateSourceName()).
std::string plannedJson(const PlannedRow& row, TransferMode mode);
// A sorted file as the journal holds it, as a JSON line: outcome copied, moved, identical,
// stayed, failed, or not-done (a stop came first); reason; date_source (dateSourceName());
// warning: the metadata its copy did not get, or null.
std::string sortedJson(const JournalFile& file, const std::optional<std::string>& reason,
                       DateSource dateSource, const std::optional<std::string>& warning);
// A failure the journal never saw (a folder that could not be made, the last sync), with its
// date's source (none for the last sync, which is no file's).
// A file left where it is for its content, in the destination at `twin` already.
std::string skippedJson(const SkippedFile& skipped);
std::string skippedText(const SkippedFile& skipped);
std::string failedJson(const std::string& source, const std::string& reason, DateSource dateSource);
// A sorted file as --verbose tells it: "SOURCE -> DESTINATION", a note when it was not
// transferred, or "SOURCE: REASON".
std::string sortedText(const JournalFile& file, const std::optional<std::string>& reason);

// The last line of a preview: how many files would be copied or moved, skipped as identical,
// left where they are and fail, and that nothing was written.
std::string previewSummaryText(const PlanCounts& counts, TransferMode mode);

// A sort of the journal, as a line of text and as a JSON line.
std::string journalText(const JournalSort& sort);
std::string journalJson(const JournalSort& sort);
// The names of journalText's columns, for a terminal.
std::string journalHeaderText();

// Why sort `id` can't be undone when the journal holds no sort of that number; none when it
// holds one (or can't be read: the undo then says why).
std::optional<std::string> missingSortText(SortJournal& journal, std::int64_t id);

// What an undo would do, before it is done: the sort named, the counts, later sorts to undo
// first, and each file that would stay with its reason.
std::string undoPlanText(const UndoPlan& plan);

} // namespace brelk
