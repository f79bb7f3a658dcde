// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/failure.h"
#include "core/results_list.h"
#include "platform/journal/folder_levels.h"
#include "platform/journal/sort_journal.h"
#include "platform/transfer/destination_folders.h"
#include "platform/transfer/transfer_group.h"

#include <map>
#include <optional>
#include <string>

namespace brelk {

// Keeps a sort's journal in step with its transfer: rows are recorded as intended before any
// of them is staged (a move within a disk gets its name at once), what each file became once
// its group's names are given (before a moved source goes), and the folders the sort made.
// Every level of the source and destination folders is recorded too, so that an undo can tell
// a folder replaced since. A journal that fails is written no more: the failure is kept for
// the sort to report once, and the sort stops (broken()).
class SortRecorder {
public:
    SortRecorder(SortJournal& journal, std::int64_t sortId) : journal_(journal), id_(sortId) {}

    // Before row `row` is staged: it and the rows after it, a batch at a time, are recorded
    // as intended with the source as it stands now. A failure: the row must not be staged.
    Status beforeStaging(const ResultsList& list, int row, int total, TransferMode mode);
    // Row `row` was staged in `mode`: its outcome comes back with that row.
    void staged(int row, TransferMode mode);
    // Files whose names are about to be given: their folder and identity, before any name.
    Status namesComing(const std::vector<TransferGroup::NameComing>& coming);
    // The names of a group are given; moved sources are still to go.
    Status namesGiven(const std::vector<TransferGroup::Outcome>& outcomes);
    // One staged file is finished (outcomes in the order the group gives them).
    void finished(const TransferGroup::Outcome& outcome);
    // The outcomes so far are written: at each group's end.
    void flush();
    // Folders the sort made: written at once, synced with the next group.
    void foldersMade(const std::vector<DestinationFolders::MadeFolder>& made);
    void end(SortState state);

    // The first failure of the journal, once: the sort reports it.
    std::optional<Failure> takeFailure();
    // The journal failed: nothing more is recorded, and no more files may be staged.
    bool broken() const { return broken_; }

private:
    struct Pending {
        int row;
        TransferMode mode;
    };
    // The staged row of a file the group tells of (by its StageRequest::row), or null.
    const Pending* pendingOf(std::size_t row) const;
    Status keep(Status written);
    void record(Status written);
    // The levels of `folder` not recorded yet, kept for the next write.
    void levelsOf(const std::string& folder);
    Status writeLevels();
    JournalFile settled(const Pending& pending, const TransferGroup::Outcome& outcome,
                        bool namesOnly) const;

    SortJournal& journal_;
    std::int64_t id_;
    int intendedUpTo_ = 0;
    // The rows staged, not yet finished: a file listed twice is two rows, so each outcome finds
    // its own.
    std::map<std::size_t, Pending> pending_;
    std::vector<JournalFile> settledNow_;
    FolderLevels levels_;
    std::vector<JournalLevel> newLevels_;
    bool broken_ = false;
    std::optional<Failure> failure_;
};

// The folder the rows 1 to total - 1 have in common (their sources' deepest shared folder), for
// the journal's list.
std::string sourcesFolder(const ResultsList& list, int total);

} // namespace brelk
