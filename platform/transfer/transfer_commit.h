// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/posix/file_descriptor.h"
#include "platform/transfer/group_files.h"
#include "platform/transfer/group_outcomes.h"
#include "platform/transfer/transfer_group.h"

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brelk {

class FollowedNames;
class GroupStop;
class TransferPool;
class TransferStager;

// A group's commit: the staged files' data made durable (one sync per file system), then their
// names given in list order (on the pool's threads, in order within each family of names), the
// journal told before and after, then the sources of moves between disks removed once those
// names are durable too. commitSoon() lets a group of copies wait for its sync on a thread of
// its own (the pending group) while the next files are staged; syncDestinationsAtEnd() is the
// sort's last sync.
//
// Hand-offs: the commit first waits for the pool (waitForThreads): the data jobs and moves are
// done and every StagedFile is the calling thread's. When names go to the pool, each job names
// its own list of files and writes only their outcomes' slots, and the calling thread waits for
// all before it reads them. The pending group's sync runs on a std::async thread that gets only
// a copy of the descriptors to sync (device: descriptor), which the pending GroupFiles keep open
// until it is finished; its result is read once, by the calling thread. Outcomes go to
// GroupOutcomes; the journal's callbacks run on the calling thread.
class CommitPipeline {
public:
    using Outcome = TransferGroup::Outcome;
    using NameComing = TransferGroup::NameComing;
    using Unconfirmed = GroupOutcomes::Unconfirmed;

    CommitPipeline(GroupFiles& files, GroupDisks& disks, GroupOutcomes& outcomes, GroupStop& stop,
                   TransferPool& pool, SourceFolders& sources, const GroupHook& hook,
                   TransferStager& stager, FollowedNames& followed);
    ~CommitPipeline();
    CommitPipeline(const CommitPipeline&) = delete;
    CommitPipeline& operator=(const CommitPipeline&) = delete;

    // TransferGroup's commit(), commitSoon() and syncDestinationsAtEnd().
    void commit();
    void commitSoon();
    Status syncDestinationsAtEnd();

    void setNamesGiven(std::function<Status(const std::vector<Outcome>&)> told) {
        namesGiven_ = std::move(told);
    }
    void setNamesComing(std::function<Status(const std::vector<NameComing>&)> told) {
        namesComing_ = std::move(told);
    }
    // The journal is told no more: whoever set it may be gone (the group's destructor).
    void forgetNamesGiven() { namesGiven_ = nullptr; }

    // The work handed to threads is done: every file's data is written, every move made.
    void waitForThreads();

    // The group committed by commitSoon(), waiting for its sync (transfer_pending.cpp).
    bool pending() const { return pending_ != nullptr; }
    // Whether `request` may be staged while the pending group waits: a copy whose name and
    // twin can't depend on the pending files'.
    bool passesPending(const StageRequest& request) const;
    bool pendingSynced() const;
    // Waits for the pending group's sync and gives its names; the files staged since stay.
    void finishPending();
    // Whether two groups of named temporaries may stand at once (the pending group's and the
    // next one's): each group is then half of one.
    bool overlapsNamedTemporaries() const;

private:
    struct PendingGroup;

    // Syncs each file system through its folder (device: descriptor), on a thread of its own
    // while the stop's whileWaiting is told; 0 or the errno of each.
    std::map<dev_t, int> syncServiced(const std::map<dev_t, int>& folders);
    // A folder on each file system a staged file is on, or a name given waits on (a move
    // within a disk stages nothing).
    std::map<dev_t, int> foldersToSync() const;
    // Once the staged files' data is synced (each file system's errno in `dataSynced`): their
    // names, the journal told, the moved sources removed, the outcomes kept.
    void giveNamesAndFinish(const std::map<dev_t, int>& dataSynced);
    // The names given now wait for the next sync of their disk, unless a moved source waits
    // there: that disk is synced now and the sources removed (`keepSources`: none is).
    void confirmAndRemoveSources(std::vector<Outcome>& outcomes,
                                 const std::optional<Failure>& keepSources);
    // The journal told the names given (setNamesGiven): a failure if that was refused.
    std::optional<Failure> tellNamesGiven(const std::vector<Outcome>& outcomes);
    // `refused`: no name is given, each file fails with it.
    std::vector<Outcome> giveFinalNames(const std::map<dev_t, int>& dataSynced,
                                        const std::optional<Failure>& refused);
    // The outcome of `staged` before its name, or its name's slot on the threads (`lists`).
    Outcome outcomeBeforeName(std::size_t i, const std::map<dev_t, int>& dataSynced,
                              const std::optional<Failure>& refused,
                              std::vector<std::vector<std::size_t>>& lists);
    // The names of `lists`' files given on the threads, each list in order.
    void giveNamesOnThreads(std::vector<Outcome>& outcomes,
                            std::vector<std::vector<std::size_t>>& lists);
    Result<std::string> giveFinalName(StagedFile& staged);
    // The stamp of the file just named `staged.finalName` (`renamed`: from a named temporary).
    void stampPlaced(StagedFile& staged, const GroupDisk& disk, int folderFd, bool renamed,
                     struct stat& now);
    void removeMovedSource(StagedFile& staged, Outcome& outcome);
    // A folder of the moved source's disk kept to sync it at the end.
    void keepRemovedFrom(const StagedFile& staged, const SourceRef& ref, dev_t device);
    // The files about to get names told (setNamesComing): a failure if that was refused.
    std::optional<Failure> tellNamesComing();
    // Syncs the file systems where a moved source waits for its copy's name (device: errno).
    std::map<dev_t, int> syncNamesOfMoves(const std::vector<Outcome>& outcomes);
    // `kept`: every moved source stays, and its copy fails with it at RemovingSource.
    void removeMovedSources(std::vector<Outcome>& outcomes, const std::map<dev_t, int>& synced,
                            const std::optional<Failure>& kept);
    // Syncs every disk moved sources were removed from that no destination is on: a failure
    // joins `result` if it is the first.
    void syncSourceDisks(Status& result);
    // Once a stop is asked: the staged files not named yet are not done, and discarded.
    void leaveUnnamed();

    // transfer_pending.cpp
    // Whether the staged files may wait for their sync while more are staged.
    bool mayCommitLater() const;
    // Exchanges the files being staged (and their folders) with the pending group's.
    void swapWithPending();

    GroupFiles& files_;
    GroupDisks& disks_;
    GroupOutcomes& outcomes_;
    GroupStop& stop_;
    TransferPool& pool_;
    SourceFolders& sources_;
    const GroupHook& hook_;
    TransferStager& stager_;
    FollowedNames& followed_; // StageRequest::followed, kept from group to group
    // The pipeline's own: calling thread only.
    std::function<Status(const std::vector<Outcome>&)> namesGiven_;
    std::function<Status(const std::vector<NameComing>&)> namesComing_;
    // A folder (opened for syncfs, with its path) on each disk a moved source was removed from
    // since the last sync at the end.
    std::map<dev_t, std::pair<FileDescriptor, std::string>> removedFrom_;
    std::unique_ptr<PendingGroup> pending_;
};

} // namespace brelk
