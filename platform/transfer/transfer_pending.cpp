// SPDX-License-Identifier: GPL-3.0-or-later
// A group committed by commitSoon(): the calling thread stages the next files while the
// group's sync runs on a thread of its own; the group gets its names once that is done. On a
// local disk the sync took about a third of a group of small copies, with nothing else going on.
#include "platform/posix/open_file_limit.h"
#include "platform/transfer/serviced_wait.h"
#include "platform/transfer/transfer_group_parts.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace brelk {

bool TransferGroup::mayCommitLater() const {
    // Two groups' temporaries are open at once, and the closes of a third may be under way. A
    // test's moments and a group told to use no threads come in order.
    if (hook_ || threadUse_ == Threads::Never || posted_ != 0 ||
        openFileBudget() < 3 * kGroupFiles) {
        return false;
    }
    // On a local disk without unnamed temporaries (FAT, exFAT, NTFS) a killed sort leaves the
    // named temporaries of the groups under way: of one group only, as promised, when the next
    // is not written while this one syncs. A slow disk (a NAS, a slow stick) keeps the overlap,
    // worth most there, with groups of half the size (due()).
    if (!slowThreads_ && namedTemporaries()) {
        return false;
    }
    // A moved source (a twin's too: only a move stages one) goes only after its copy's name:
    // such a group is committed at once. The threads may still be writing: `holds` is theirs.
    return std::all_of(staged_.begin(), staged_.end(), [](const Staged& staged) {
        return !staged.removesSource && !staged.exactName;
    });
}

bool TransferGroup::namedTemporaries() const {
    return std::any_of(disks_.begin(), disks_.end(),
                       [](const auto& disk) { return !disk.second.unnamedTemporaries; });
}

bool TransferGroup::overlapsNamedTemporaries() const {
    return slowThreads_ && namedTemporaries();
}

bool TransferGroup::passesPending(const StageRequest& request) const {
    // A move within a disk takes its name at once, before the pending files would get theirs;
    // a twin is looked for among named files only; an exact name may be one they would take.
    // A companion waits for its photo's name when the photo is one of them.
    return request.mode == TransferMode::Copy && request.twins == IdenticalTwins::Write &&
           !request.exactName && request.name.empty() &&
           !(request.nameLike &&
             std::any_of(pending_->staged.rbegin(), pending_->staged.rend(),
                         [&](const Staged& staged) { return staged.row == *request.nameLike; }));
}

bool TransferGroup::pendingSynced() const {
    return pending_ &&
           pending_->synced.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void TransferGroup::commitSoon() {
    if (!mayCommitLater()) {
        commit();
        return;
    }
    // One group waits at a time: names come out group by group, in the order staged.
    finishPending();
    waitForThreads();
    if (staged_.empty()) {
        return;
    }
    // The folders' descriptors stay open in pending_ until it is finished.
    std::future<std::map<dev_t, int>> synced;
    try {
        synced = std::async(std::launch::async,
                            [toSync = foldersToSync()] { return syncFileSystems(toSync); });
    } catch (const std::system_error&) {
        commit(); // no thread to be had: the sync is done here
        return;
    }
    pending_ = std::make_unique<Pending>();
    pending_->synced = std::move(synced);
    // The names given so far on those disks are on disk too once that sync is done.
    pending_->covered = takeUnconfirmed(foldersToSync());
    swapWithPending();
}

void TransferGroup::swapWithPending() {
    // A deque's swap moves none of its elements: data on its way on the threads lands in place.
    std::swap(staged_, pending_->staged);
    std::swap(folders_, pending_->folders);
    std::swap(pathFolders_, pending_->pathFolders);
    std::swap(stagedBytes_, pending_->stagedBytes);
}

void TransferGroup::finishPending() {
    if (!pending_) {
        return;
    }
    const std::map<dev_t, int> synced = awaitSync(pending_->synced);
    confirm(std::move(pending_->covered), synced);
    // The pending group takes the group's place while it gets its names; the files staged since
    // are put back after.
    swapWithPending();
    giveNamesAndFinish(synced);
    swapWithPending();
    pending_.reset();
}

} // namespace brelk
