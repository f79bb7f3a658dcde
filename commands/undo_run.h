// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_summary.h"
#include "commands/undo_plan.h"
#include "core/result.h"
#include "platform/journal/sort_journal.h"
#include "platform/transfer/transfer_observer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brelk {

// What an undo asks of the front end that runs it.
class UndoHost {
public:
    virtual ~UndoHost() = default;
    virtual void serviceEvents() = 0;
    virtual bool stopRequested() const = 0;
    virtual void showProgress(int done, int total) = 0;
    // Shows the progress of a long file; may be null.
    virtual TransferObserver* observer() { return nullptr; }
};

// What an undo did.
struct UndoSummary {
    bool completed = false;       // false: a stop was asked
    bool sortUndone = false;      // every file of the sort is taken back: it is marked undone
    int restored = 0;             // moved files put back at their paths
    int removed = 0;              // copies removed
    int foldersRemoved = 0;       // folders the sort made, left empty, removed
    std::vector<FailedFile> kept; // files left as they are, and why
};

// Takes sort `sortId` back: each moved file goes back to its exact path (its folders made again
// as needed, on the disk they were on), each copy is removed while its original is still there
// and unchanged, then the folders the sort made and left empty. Only a file that is still what
// the sort left is touched; one changed since, whose old path another file took, whose folder
// is now a link or another folder, or whose disk is not plugged in, is kept and reported. Files
// go back through the same durable groups as a sort; the undo is journaled itself, so that one
// cut short is run again and finishes the rest. The sort is marked undone only when nothing of
// it is left. Fails as NoSuchSort, NothingToUndo (taken back already, or running), UndoRunning
// (another undo of it runs), or with the journal's failure.
Result<UndoSummary> runUndo(SortJournal& journal, std::int64_t sortId, UndoHost& host);
// The same for the sort of `plan`, acting on the plan's decisions where the disk is still as
// the plan found it, and deciding afresh where it is not (see PlannedUndoStep): nothing the plan
// saw is taken on trust.
Result<UndoSummary> runUndo(SortJournal& journal, const UndoPlan& plan, UndoHost& host);

// Whether an undo may take the sort back: a sort (not an undo) that no process runs, not taken
// back yet, with files to put back.
bool canUndo(const JournalSort& sort);

// The newest sort that an undo may still take back, or NothingToUndo.
Result<JournalSort> lastUndoableSort(SortJournal& journal);

} // namespace brelk
