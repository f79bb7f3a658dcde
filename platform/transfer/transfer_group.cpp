// SPDX-License-Identifier: GPL-3.0-or-later
// The group as a facade: it owns the parts and what they share, and hands each request to the
// stager (copies) or the mover (moves); the commit pipeline does the rest.
#include "platform/transfer/transfer_group.h"

#include "platform/posix/file_identity.h"
#include "platform/posix/open_file_limit.h"
#include "platform/transfer/followed_names.h"
#include "platform/transfer/group_files.h"
#include "platform/transfer/group_outcomes.h"
#include "platform/transfer/group_stop.h"
#include "platform/transfer/source_folders.h"
#include "platform/transfer/transfer_commit.h"
#include "platform/transfer/transfer_mover.h"
#include "platform/transfer/transfer_pool.h"
#include "platform/transfer/transfer_stager.h"

#include <algorithm>

namespace brelk {

// Declared so that each goes after what uses it: the pool first (its threads finish before
// anything they use goes), then the parts, then what they share.
struct TransferGroup::Parts {
    GroupFiles files;
    GroupDisks disks;
    GroupOutcomes outcomes;
    GroupStop stop;
    SourceFolders sources;
    GroupHook hook;
    FollowedNames followed; // StageRequest::followed
    TransferStager stager{files, disks, outcomes, stop, pool, sources, hook};
    CommitPipeline commit{files, disks, outcomes, stop, pool, sources, hook, stager, followed};
    TransferMover mover{files, disks, outcomes, stop, pool, sources, stager, commit, followed};
    TransferPool pool;
};

TransferGroup::TransferGroup() : parts_(std::make_unique<Parts>()) {
    // A group holds up to a thousand temporaries open, with threads running.
    reserveDescriptorTable();
}

TransferGroup::~TransferGroup() {
    // Files committed by commitSoon() get their names; those staged since are discarded. Only
    // copies wait so, which the callbacks are not for: whoever set them may be gone already.
    Parts& parts = *parts_;
    parts.commit.forgetNamesGiven();
    parts.stop.forgetCallbacks();
    parts.commit.finishPending();
    if (parts.pool.running()) {
        parts.stager.flushData();
        parts.pool.wait();
    }
    parts.files.discard(parts.pool);
}

bool TransferGroup::empty() const {
    return parts_->files.staged.empty() && parts_->pool.moves() == 0 && !parts_->commit.pending();
}

bool TransferGroup::due() const {
    const Parts& parts = *parts_;
    // Unnamed temporaries live as open descriptors until their commit, and so do the folders
    // they go to: under a low limit, a group spread over many day folders holds both.
    const std::size_t held = parts.files.staged.size() + parts.pool.moves();
    // Where the group that waits for its sync holds named temporaries, each group is half of
    // one: a kill leaves those of both, and the promise is of one group at most.
    const std::size_t files =
        parts.commit.overlapsNamedTemporaries() ? kGroupFiles / 2 : kGroupFiles;
    // Moves within a disk stage nothing: their names wait for a sync as a group's do, and are
    // counted only then. Without one they would all wait for the end, in memory.
    return held >= std::min(files, openFileBudget()) ||
           held + parts.files.folders.size() >= openFileBudget() ||
           parts.files.stagedBytes >= kGroupBytes ||
           parts.outcomes.unconfirmedCount() >= kUnconfirmedRenames;
}

Status TransferGroup::stage(const StageRequest& request, int folderFd) {
    KeptFolder folder;
    folder.fd = folderFd;
    if (const int error = identifyFolder(folder)) {
        return Status::failure(failureFromError(error));
    }
    return stage(request, folder);
}

Status TransferGroup::stage(const StageRequest& request, const KeptFolder& kept) {
    if (request.source.empty()) {
        return Status::failure(failureOf(FailureKind::NoFileGiven));
    }
    Parts& parts = *parts_;
    // The pending group's names come first: a file that could take one of them waits for them.
    if (parts.commit.pending() &&
        (!parts.commit.passesPending(request) || parts.commit.pendingSynced())) {
        parts.commit.finishPending();
    }
    // No staged file refers to them any more; kept until there are many, since a move within
    // a disk stages nothing and would open its folder again for every row.
    if (parts.files.staged.empty() && parts.pool.moves() == 0 &&
        parts.files.folders.size() >= keptGroupFolders()) {
        parts.files.folders.clear();
        parts.files.pathFolders.clear();
    }
    const Result<std::size_t> index = parts.files.folderIndex(kept);
    if (!index) {
        return Status::failure(index.reason());
    }
    // Another folder under a path files wait for (the first renamed away, a new one made): the
    // names are ordered by folder, yet on a disk that names files by their paths (a NAS, FUSE)
    // both folders may be one there. The files waiting get their names first, so that names
    // still come in list order; this happens once per replaced folder.
    const auto [known, added] =
        parts.files.pathFolders.try_emplace(request.folderPath, index.value());
    if (!added && known->second != index.value()) {
        known->second = index.value();
        if (!empty()) {
            commit();
        }
    }
    if (request.followed) {
        const std::string own = splitPath(request.source).name;
        parts.followed.expect(request.row, own, request.name.empty() ? own : request.name);
    }
    return stageAt(request, index.value());
}

Status TransferGroup::stageAt(const StageRequest& request, std::size_t index) {
    Parts& parts = *parts_;
    const auto start = std::chrono::steady_clock::now();
    Status staged = request.mode == TransferMode::Copy ? parts.stager.stageCopy(request, index)
                                                       : parts.mover.stageMove(request, index);
    parts.pool.timeStage(std::chrono::steady_clock::now() - start);
    if (!staged) {
        return Status::failure(
            whenFolderRemoved(staged.reason(), parts.files.folderFd(index), request.folderPath));
    }
    return staged;
}

void TransferGroup::commit() {
    parts_->commit.commit();
}

void TransferGroup::commitSoon() {
    parts_->commit.commitSoon();
}

Status TransferGroup::syncDestinationsAtEnd() {
    return parts_->commit.syncDestinationsAtEnd();
}

std::vector<TransferGroup::Outcome> TransferGroup::takeFinished() {
    return parts_->outcomes.takeFinished();
}

void TransferGroup::setThreads(Threads use) {
    parts_->pool.setUse(use);
}

void TransferGroup::forgetSourceFolders() {
    parts_->sources = SourceFolders();
}

void TransferGroup::setNamesGiven(std::function<Status(const std::vector<Outcome>&)> told) {
    parts_->commit.setNamesGiven(std::move(told));
}

void TransferGroup::setNamesComing(std::function<Status(const std::vector<NameComing>&)> told) {
    parts_->commit.setNamesComing(std::move(told));
}

void TransferGroup::setWhileWaiting(std::function<void()> service) {
    parts_->stop.setWhileWaiting(std::move(service));
}

void TransferGroup::setStopAsked(std::function<bool()> asked, std::chrono::milliseconds grace) {
    parts_->stop.setStopAsked(std::move(asked), grace);
}

void TransferGroup::setHook(std::function<void(TransferStep, const std::string& path)> hook) {
    parts_->hook.act = std::move(hook);
    parts_->pool.setInOrder(parts_->hook.set());
}

} // namespace brelk
