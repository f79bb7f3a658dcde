// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/sort_recorder.h"

#include "platform/posix/file_identity.h"
#include "platform/transfer/source_file.h"

#include <algorithm>

namespace brelk {

namespace {

// Rows recorded as intended at once: one synced transaction for this many rows.
constexpr int kIntentBatch = 4096;

std::string joinedPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// The deepest folder of whole levels that both absolute folders are in.
std::string sharedFolder(const std::string& a, const std::string& b) {
    std::size_t same = 0;
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        same = a[at] == '/' ? at : same;
        ++at;
    }
    if ((at == a.size() || a[at] == '/') && (at == b.size() || b[at] == '/')) {
        same = at;
    }
    return same == 0 ? std::string("/") : a.substr(0, same);
}

} // namespace

std::string sourcesFolder(const ResultsList& list, int total) {
    std::string shared;
    for (int row = 1; row < total; ++row) {
        const std::string folder = folderOf(list.cell(ResultsList::Path, row));
        shared = row == 1 ? folder : sharedFolder(shared, folder);
        if (shared.size() <= 1) {
            break;
        }
    }
    return shared;
}

Status SortRecorder::keep(Status written) {
    if (!written && !broken_) {
        broken_ = true;
        failure_ = written.reason();
    }
    return written;
}

void SortRecorder::record(Status written) {
    // Kept for the sort to report, which stops at the end of its group (broken()).
    (void)keep(std::move(written));
}

std::optional<Failure> SortRecorder::takeFailure() {
    return std::exchange(failure_, std::nullopt);
}

void SortRecorder::levelsOf(const std::string& folder) {
    std::vector<JournalLevel> levels = levels_.newLevels(folder);
    newLevels_.insert(newLevels_.end(), std::make_move_iterator(levels.begin()),
                      std::make_move_iterator(levels.end()));
}

Status SortRecorder::writeLevels() {
    // Lazy: on disk with the synced write that follows (the files that need them).
    const Status written = journal_.addLevels(id_, newLevels_, Durability::Lazy);
    newLevels_.clear();
    return keep(written);
}

Status SortRecorder::beforeStaging(const ResultsList& list, int row, int total, TransferMode mode) {
    if (broken_) {
        return Status::failure(failureOf(FailureKind::JournalUnwritable, journal_.path()));
    }
    if (row <= intendedUpTo_) {
        return succeeded();
    }
    std::vector<JournalFile> files;
    const int last = std::min(total - 1, row + kIntentBatch - 1);
    FolderStamps stamps;
    // From the first row not intended yet: rows may come out of the list's order (a companion
    // listed before its primary comes after it), and every row staged must be known.
    for (int next = intendedUpTo_ + 1; next <= last; ++next) {
        JournalFile file;
        file.seq = next;
        file.source = list.cell(ResultsList::Path, next);
        file.mode = mode;
        file.sourceStamp = stamps.at(file.source);
        levelsOf(folderOf(file.source));
        files.push_back(std::move(file));
    }
    if (const Status written = writeLevels(); !written) {
        return written;
    }
    const Status written = keep(journal_.intend(id_, files));
    if (written) {
        intendedUpTo_ = last;
    }
    return written;
}

void SortRecorder::staged(int row, TransferMode mode) {
    pending_[static_cast<std::size_t>(row)] = {row, mode};
}

const SortRecorder::Pending* SortRecorder::pendingOf(std::size_t row) const {
    const auto found = pending_.find(row);
    return found == pending_.end() ? nullptr : &found->second;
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
        file.failure = outcome.result.reason();
    } else if (outcome.result.reason().kind == FailureKind::Cancelled) {
        // A stop came before its name (or its data): not done, as a row never begun.
        file.fate = FileFate::Intended;
    } else {
        file.fate = FileFate::Failed;
        file.failure = outcome.result.reason();
    }
    return file;
}

Status SortRecorder::namesComing(const std::vector<TransferGroup::NameComing>& coming) {
    if (broken_) {
        return Status::failure(failureOf(FailureKind::JournalUnwritable, journal_.path()));
    }
    std::vector<JournalFile> files;
    for (const TransferGroup::NameComing& file : coming) {
        const Pending* pending = pendingOf(file.row);
        if (pending == nullptr) {
            continue;
        }
        JournalFile naming;
        naming.seq = pending->row;
        naming.source = file.source;
        naming.mode = pending->mode;
        // The name it is to get: on a disk whose inodes change with a rename (FAT, exFAT
        // through FUSE) the copy is found by it, or by its "(n)" series.
        naming.destination = joinedPath(file.folderPath, file.name);
        naming.destinationStamp = file.written;
        naming.temporary = file.temporary;
        naming.fate = FileFate::Naming;
        levelsOf(file.folderPath);
        files.push_back(std::move(naming));
    }
    if (const Status written = writeLevels(); !written) {
        return written;
    }
    // Lazy: a killed process loses none of it, which is what it is for; after a power cut the
    // names given since the last sync of their disk are gone with it.
    return keep(journal_.settle(id_, files, Durability::Lazy));
}

Status SortRecorder::namesGiven(const std::vector<TransferGroup::Outcome>& outcomes) {
    if (broken_) {
        return Status::failure(failureOf(FailureKind::JournalUnwritable, journal_.path()));
    }
    std::vector<JournalFile> files;
    for (const TransferGroup::Outcome& outcome : outcomes) {
        const Pending* pending = pendingOf(outcome.row);
        // Only a move's source goes after this: a copy is recorded with its group.
        if (pending == nullptr || pending->mode != TransferMode::Move) {
            continue;
        }
        files.push_back(settled(*pending, outcome, true));
    }
    return keep(journal_.settle(id_, files));
}

void SortRecorder::finished(const TransferGroup::Outcome& outcome) {
    const auto found = pending_.find(outcome.row);
    if (found == pending_.end()) {
        return;
    }
    const Pending pending = found->second;
    pending_.erase(found);
    if (!broken_) {
        settledNow_.push_back(settled(pending, outcome, false));
    }
}

void SortRecorder::flush() {
    if (!broken_) {
        for (const JournalFile& file : settledNow_) {
            if (!file.destination.empty()) {
                levelsOf(folderOf(file.destination));
            }
        }
        record(writeLevels());
        // Lazy: after a power cut, a move within a disk is found by its inode, and a move between
        // disks was recorded before its source went; only a copy may then go unknown.
        record(journal_.settle(id_, settledNow_, Durability::Lazy));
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
    record(journal_.addFolders(id_, folders, Durability::Lazy));
}

void SortRecorder::end(SortState state) {
    flush();
    // Also after a failure: room may be back, and the sort is over for this process either way.
    record(journal_.endSort(id_, state));
}

} // namespace brelk
