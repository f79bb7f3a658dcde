// SPDX-License-Identifier: GPL-3.0-or-later
// A group committed by commitSoon(): the calling thread stages the next files while the
// group's sync runs on a thread of its own; the group gets its names once that is done. On a
// local disk the sync took about a third of a group of small copies, with nothing else going on.
#include "platform/posix/open_file_limit.h"
#include "platform/transfer/group_stop.h"
#include "platform/transfer/serviced_wait.h"
#include "platform/transfer/transfer_commit.h"
#include "platform/transfer/transfer_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace brelk {

// A group committed by commitSoon(): its files wait for their sync, which runs on a thread of
// its own, before they get their names. The files (and their folders' descriptors, which the
// sync uses) are declared first: they go after the future, whose end waits for the sync.
struct CommitPipeline::PendingGroup {
    GroupFiles files;
    std::future<std::map<dev_t, int>> synced;
    // The earlier groups' names that sync covers: it began after they were given.
    std::vector<Unconfirmed> covered;
};

CommitPipeline::CommitPipeline(GroupFiles& files, GroupDisks& disks, GroupOutcomes& outcomes,
                               GroupStop& stop, TransferPool& pool, SourceFolders& sources,
                               const GroupHook& hook, TransferStager& stager,
                               FollowedNames& followed)
    : files_(files), disks_(disks), outcomes_(outcomes), stop_(stop), pool_(pool),
      sources_(sources), hook_(hook), stager_(stager), followed_(followed) {}

CommitPipeline::~CommitPipeline() = default;

bool CommitPipeline::mayCommitLater() const {
    // Two groups' temporaries are open at once, and the closes of a third may be under way. A
    // test's moments and a group told to use no threads come in order.
    if (pool_.inOrder() || pool_.never() || pool_.moves() != 0 ||
        openFileBudget() < 3 * kGroupFiles) {
        return false;
    }
    // On a local disk without unnamed temporaries (FAT, exFAT, NTFS) a killed sort leaves the
    // named temporaries of the groups under way: of one group only, as promised, when the next
    // is not written while this one syncs. A slow disk (a NAS, a slow stick) keeps the overlap,
    // worth most there, with groups of half the size (due()).
    if (!pool_.slow() && disks_.namedTemporaries()) {
        return false;
    }
    // A moved source (a twin's too: only a move stages one) goes only after its copy's name:
    // such a group is committed at once. The threads may still be writing: `holds` is theirs.
    return std::all_of(files_.staged.begin(), files_.staged.end(), [](const StagedFile& staged) {
        return !staged.removesSource && !staged.exactName;
    });
}

bool CommitPipeline::overlapsNamedTemporaries() const {
    return pool_.slow() && disks_.namedTemporaries();
}

bool CommitPipeline::passesPending(const StageRequest& request) const {
    // A move within a disk takes its name at once, before the pending files would get theirs;
    // a twin is looked for among named files only; an exact name may be one they would take.
    // A companion waits for its photo's name when the photo is one of them.
    return request.mode == TransferMode::Copy && request.twins == IdenticalTwins::Write &&
           !request.exactName && request.name.empty() &&
           !(request.nameLike && pending_ != nullptr &&
             std::any_of(
                 pending_->files.staged.rbegin(), pending_->files.staged.rend(),
                 [&](const StagedFile& staged) { return staged.row == *request.nameLike; }));
}

bool CommitPipeline::pendingSynced() const {
    return pending_ &&
           pending_->synced.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void CommitPipeline::commitSoon() {
    if (!mayCommitLater()) {
        commit();
        return;
    }
    // One group waits at a time: names come out group by group, in the order staged.
    finishPending();
    waitForThreads();
    if (files_.staged.empty()) {
        // Only moves within a disk: their names are confirmed by a sync of their own.
        commit();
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
    pending_ = std::make_unique<PendingGroup>();
    pending_->synced = std::move(synced);
    // The names given so far on those disks are on disk too once that sync is done.
    pending_->covered = outcomes_.takeUnconfirmed(foldersToSync());
    swapWithPending();
}

void CommitPipeline::swapWithPending() {
    files_.swap(pending_->files);
}

void CommitPipeline::finishPending() {
    if (!pending_) {
        return;
    }
    const std::map<dev_t, int> synced = stop_.awaitSync(pending_->synced);
    outcomes_.confirm(std::move(pending_->covered), synced);
    // The pending group takes the group's place while it gets its names; the files staged since
    // are put back after.
    swapWithPending();
    giveNamesAndFinish(synced);
    swapWithPending();
    pending_.reset();
}

} // namespace brelk
