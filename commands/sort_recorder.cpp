#include "commands/sort_recorder.h"

#include "platform/posix/file_identity.h"

#include <algorithm>

namespace brelk {

namespace {

// Rows recorded as intended at once: one synced transaction for this many rows.
constexpr int kIntentBatch = 4096;

} // namespace

void SortRecorder::keep(const Status& written) {
    if (!written && !broken_) {
        broken_ = true;
        failure_ = written.reason();
    }
}

std::optional<Failure> SortRecorder::takeFailure() {
    return std::exchange(failure_, std::nullopt);
}

void SortRecorder::beforeStaging(const ResultsList& list, int row, int total, TransferMode mode) {
    if (broken_ || row <= intendedUpTo_) {
        return;
    }
    std::vector<JournalFile> files;
    const int last = std::min(total - 1, row + kIntentBatch - 1);
    FolderStamps stamps;
    for (int next = row; next <= last; ++next) {
        JournalFile file;
        file.seq = next;
        file.source = list.cell(ResultsList::Path, next);
        file.mode = mode;
        file.sourceStamp = stamps.at(file.source);
        files.push_back(std::move(file));
    }
    intendedUpTo_ = last;
    keep(journal_.intend(id_, files));
}

void SortRecorder::staged(int row, const std::string& source, TransferMode mode) {
    pending_[source].push_back({row, mode});
}

JournalFile SortRecorder::settled(const Pending& pending, const TransferGroup::Outcome& outcome,
                                  bool namesOnly) const {
    JournalFile file;
    file.seq = pending.row;
    file.source = outcome.source;
    file.mode = pending.mode;
    if (outcome.result) {
        file.destination = outcome.result.value();
        file.destinationStamp = outcome.stamp ? outcome.stamp : stampAt(file.destination);
        file.fate = outcome.identical ? FileFate::Identical
                    : namesOnly       ? FileFate::Placed
                                      : FileFate::Done;
    } else if (outcome.result.reason().step == FailureStep::RemovingSource) {
        // The copy has its name but the source stayed: for an undo it is a copy.
        file.destination = outcome.result.reason().path;
        file.destinationStamp = outcome.stamp ? outcome.stamp : stampAt(file.destination);
        file.mode = TransferMode::Copy;
        file.fate = FileFate::Done;
        file.reason = outcome.result.reason().describe();
    } else {
        file.fate = FileFate::Failed;
        file.reason = outcome.result.reason().describe();
    }
    return file;
}

void SortRecorder::namesGiven(const std::vector<TransferGroup::Outcome>& outcomes) {
    if (broken_) {
        return;
    }
    // A file listed twice in one group: its outcomes come in its rows' order.
    std::map<std::string, std::size_t> seen;
    std::vector<JournalFile> files;
    for (const TransferGroup::Outcome& outcome : outcomes) {
        const auto found = pending_.find(outcome.source);
        const std::size_t index = seen[outcome.source]++;
        // Only a move's source goes after this: a copy is recorded with its group.
        if (found == pending_.end() || index >= found->second.size() ||
            found->second[index].mode != TransferMode::Move) {
            continue;
        }
        files.push_back(settled(found->second[index], outcome, true));
    }
    keep(journal_.settle(id_, files));
}

void SortRecorder::finished(const TransferGroup::Outcome& outcome) {
    const auto found = pending_.find(outcome.source);
    if (found == pending_.end()) {
        return;
    }
    const Pending pending = found->second.front();
    found->second.pop_front();
    if (found->second.empty()) {
        pending_.erase(found);
    }
    if (!broken_) {
        settledNow_.push_back(settled(pending, outcome, false));
    }
}

void SortRecorder::flush() {
    if (!broken_) {
        // Lazy: after a power cut, a move within a disk is found by its inode, and a move between
        // disks was recorded before its source went; only a copy may then go unknown.
        keep(journal_.settle(id_, settledNow_, Durability::Lazy));
    }
    settledNow_.clear();
}

void SortRecorder::foldersMade(const std::vector<DestinationFolders::MadeFolder>& made) {
    if (broken_ || made.empty()) {
        return;
    }
    std::vector<JournalFolder> folders;
    for (const DestinationFolders::MadeFolder& folder : made) {
        folders.push_back({folder.path, folder.device, folder.inode});
    }
    // A folder left behind after a power cut is empty and harmless: no sync for each.
    keep(journal_.addFolders(id_, folders, Durability::Lazy));
}

void SortRecorder::end(SortState state) {
    flush();
    if (!broken_) {
        keep(journal_.endSort(id_, state));
    }
}

} // namespace brelk
