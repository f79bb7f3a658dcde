#pragma once

#include "core/failure.h"
#include "core/results_list.h"
#include "platform/journal/sort_journal.h"
#include "platform/transfer/destination_folders.h"
#include "platform/transfer/transfer_group.h"

#include <deque>
#include <map>
#include <optional>
#include <string>

namespace brelk {

// Keeps a sort's journal in step with its transfer: rows are recorded as intended before any
// of them is staged (a move within a disk gets its name at once), what each file became once
// its group's names are given (before a moved source goes), and the folders the sort made.
// A journal that fails is written no more: the failure is kept for the sort to report once.
class SortRecorder {
public:
    SortRecorder(SortJournal& journal, std::int64_t sortId) : journal_(journal), id_(sortId) {}

    // Before row `row` is staged: it and the rows after it, a batch at a time, are recorded
    // as intended with the source as it stands now.
    void beforeStaging(const ResultsList& list, int row, int total, TransferMode mode);
    // Row `row` (its file `source`) was staged in `mode`.
    void staged(int row, const std::string& source, TransferMode mode);
    // The names of a group are given; moved sources are still to go.
    void namesGiven(const std::vector<TransferGroup::Outcome>& outcomes);
    // One staged file is finished (outcomes in the order the group gives them).
    void finished(const TransferGroup::Outcome& outcome);
    // The outcomes so far are written: at each group's end.
    void flush();
    // Folders the sort made: written at once, synced with the next group.
    void foldersMade(const std::vector<DestinationFolders::MadeFolder>& made);
    void end(SortState state);

    // The first failure of the journal, once: the sort reports it.
    std::optional<Failure> takeFailure();

private:
    struct Pending {
        int row;
        TransferMode mode;
    };
    void keep(const Status& written);
    JournalFile settled(const Pending& pending, const TransferGroup::Outcome& outcome,
                        bool namesOnly) const;

    SortJournal& journal_;
    std::int64_t id_;
    int intendedUpTo_ = 0;
    std::map<std::string, std::deque<Pending>> pending_; // staged files by source, in row order
    std::vector<JournalFile> settledNow_;
    bool broken_ = false;
    std::optional<Failure> failure_;
};

} // namespace brelk
