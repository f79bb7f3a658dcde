#pragma once

#include "commands/sort_summary.h"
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
    int restored = 0;             // moved files put back at their paths
    int removed = 0;              // copies removed
    int foldersRemoved = 0;       // folders the sort made, left empty, removed
    std::vector<FailedFile> kept; // files left as they are, and why
};

// Takes sort `sortId` back: each moved file goes back to its exact path (its folders made again
// as needed), each copy is removed, then the folders the sort made and left empty. Only a file
// that is still exactly what the sort left is touched; one changed since, or whose old path
// another file took, is kept and reported. Files go back through the same durable groups as a
// sort, and the undo is journaled itself; a sort cut short by a crash is taken back from what
// its journal holds (a move within a disk is found by its inode below the sort's folder).
// Fails as NothingToUndo for a sort already taken back or running.
Result<UndoSummary> runUndo(SortJournal& journal, std::int64_t sortId, UndoHost& host);

// Whether an undo may take the sort back: a sort (not an undo) that no process runs, not taken
// back yet, with files to put back.
bool canUndo(const JournalSort& sort);

// The newest sort that an undo may still take back, or NothingToUndo.
Result<JournalSort> lastUndoableSort(SortJournal& journal);

// "Отменено: возвращено N, удалено копий M, оставлено K" and the like, in the user's language.
std::string undoSummaryText(const UndoSummary& summary);
// The status line, then each file kept and why.
std::string undoReportText(const UndoSummary& summary);

} // namespace brelk
