// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/file_stamp.h"
#include "core/metadata_loss.h"
#include "core/result.h"
#include "core/stage_timings.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/kept_folder.h"
#include "platform/transfer/file_system_traits.h"
#include "platform/transfer/followed_names.h"
#include "platform/transfer/keyed_jobs.h"
#include "platform/transfer/name_placement.h"
#include "platform/transfer/source_folders.h"
#include "platform/transfer/transfer_observer.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace brelk {

// Moments of a transfer a test may act at, as someone else on a shared disk could.
enum class TransferStep {
    DataWritten,          // a temporary holds the file's data and metadata
    BeforePlacing,        // the group's data is on disk; the file is about to get its name
    BeforeRenaming,       // its temporary was checked and is about to be renamed to a name
    BeforeRemovingSource, // the copy's name is on disk; the moved source is about to go
    SyncingSources        // the end: a disk moved sources were removed from is synced (a folder)
};

// What to do with a file whose identical twin (same size, same bytes) already stands under its
// name or that name's "(n)" series in the destination folder.
enum class IdenticalTwins {
    Write, // write it anyway, under a free name
    Skip   // write nothing; a moved source goes at the commit, once the twin is on disk
};

// One file to copy or move into a destination folder.
struct StageRequest {
    std::string source;
    std::string folderPath; // the destination folder's path, for the outcome's path
    TransferMode mode = TransferMode::Copy;
    TransferObserver* observer = nullptr; // shows a long file's progress; may be null
    IdenticalTwins twins = IdenticalTwins::Write;
    // The name it gets; empty: the source's own. With exactName, that name or a failure
    // (NameTaken), never "name (2)" nor a name made safe for the disk: an undone sort puts a
    // file back under the name it had.
    std::string name{};
    bool exactName = false;
    // The caller's index of the file (a sort's row), given back in its Outcome: files done on
    // threads come out of order, and a file may be listed twice.
    std::size_t row = 0;
    // A photo's companion (a sidecar, a Live Photo's video, a RAW's twin), staged after it into
    // its folder: the row whose given name it takes, with its own part ("IMG_0003 (2).xmp" after
    // "IMG_0003 (2).JPG", companionNameLike()); should that be taken, the free name of its own
    // (Outcome::nameLikeTaken). Without exactName.
    std::optional<std::size_t> nameLike{};
    bool followed = false; // a file others are named like: its given name is kept for them
};

// Copies and moves files into folders as a group that is made durable at once, so that a
// power cut or an unplugged disk never costs a file and a sort pays for one sync per group and
// file system instead of one per file.
//
// stage() writes each file's data under a hidden temporary in its destination folder (an
// unnamed O_TMPFILE where the file system has it), with its metadata; a move within one file
// system is a rename and happens at once. commit() then, for the files staged so far:
//   1. syncs each destination file system once: the data is on disk;
//   2. gives each file its final name in the order staged, never replacing a name ("name
//      (2).ext" for a taken one), after checking that the temporary is still the file written;
//   3. for moves between file systems, syncs again (the names are on disk) and removes each
//      source that is still the file that was copied (device, inode, size, mtime, ctime) and
//      whose copy's name still holds the file written.
// Whatever stands under a final name is therefore whole, and a source goes only once its copy
// would survive a crash. A group destroyed before its commit removes its temporaries and
// leaves every source where it was.
//
// On a slow disk (a NAS, where every call is a round trip) the work is spread over threads:
// the data of small copies is written to their temporaries side by side, moves within one
// mount are checked and renamed side by side, and so are the commit's placements. On a local
// disk a thread per core does the same for small copies (their data and names), while the
// calling thread looks up the next sources. Files whose names could meet (one destination folder,
// one collisionFamily) still get them one at a time in the order staged, so the names come out
// as without threads.
//
// The group's work is in five files: transfer_group.cpp (staging and bookkeeping),
// transfer_copy.cpp (temporaries and data), transfer_moves.cpp (renames, links, moves between
// disks), transfer_commit.cpp (syncs, names, removed sources), transfer_pending.cpp (a group
// whose sync overlaps the next files); transfer_threads.cpp hands work to threads.
class TransferGroup {
public:
    // What became of one file: its final path, or why it failed. `identical`: the file was
    // not written because its identical twin stands at that path already.
    struct Outcome {
        std::string source;
        Result<std::string> result;
        bool identical = false;
        // The file as the group left it under its final name (taken as it was named, on the
        // thread that named it); none where the group did not look (a twin, a link).
        std::optional<FileStamp> stamp{};
        std::size_t row = 0; // StageRequest::row
        // What of the source's metadata a copy of its data did not get: a note, not a failure.
        MetadataLoss metadataLoss{};
        // A companion's name after its photo's was taken: it has a free name of its own.
        bool nameLikeTaken = false;
    };

    // When threads are used: once files are seen to take long, and for small copies a thread
    // per core from the start (WhenSlow, the default); or always as on a slow disk, or never
    // (tests).
    enum class Threads { WhenSlow, Always, Never };
    // How long the files staged before a stop are still done (setStopAsked).
    static constexpr std::chrono::milliseconds kStopGrace{2000};

    TransferGroup();
    ~TransferGroup();
    TransferGroup(const TransferGroup&) = delete;
    TransferGroup& operator=(const TransferGroup&) = delete;

    // Stages the request's file for the open destination folder `folder`. A failure found now
    // (no such file, no room, cancelled in the progress window) comes back at once, with
    // nothing left behind; otherwise the outcome comes from takeFinished() after a commit.
    Status stage(const StageRequest& request, const KeptFolder& folder);
    // The same for a folder whose identity is not known yet.
    Status stage(const StageRequest& request, int folderFd);
    // Enough is staged that the group should be committed now.
    bool due() const;
    bool empty() const { return staged_.empty() && posted_ == 0 && !pending_; }
    void commit();
    // Commits the files staged so far as commit() does, but their sync runs on a thread of its
    // own while the next files are staged, and they get their names once it is done (in a later
    // stage(), commit() or syncDestinationsAtEnd(), or when the group goes): their outcomes come
    // from a later takeFinished(). Names still come after the sync and in the order staged.
    // Only copies go so, and not in a group with a hook or told to use no threads (tests, whose
    // moments come in order); any other group is committed at once.
    void commitSoon();
    // Syncs once more every destination file system the group has written to, so that the
    // last names given are on disk too, and every other disk a moved source was removed from,
    // so that no file is left in both places: a sort ends with this before it says it is done.
    // A failed sync of a destination comes first; of a source disk, with SyncingSources.
    Status syncDestinationsAtEnd();
    // The outcomes of every file finished since the last call: in the order staged, but for a
    // file handled on a thread, whose outcome comes when it is done (a failure may then come
    // some files later). A file that got its name comes only once a sync of its disk begun
    // after that name succeeded (the next group's, or syncDestinationsAtEnd()); should that
    // sync fail, it comes as failed (NotDurable, FailureStep::ConfirmingName: its name may not
    // be on disk) and a moved source stays. So what comes as done is on the disk.
    std::vector<Outcome> takeFinished();

    void setThreads(Threads use) { threadUse_ = use; }
    // Forgets the source folder kept open from file to file: a caller whose source paths lead
    // through descriptors (/proc/self/fd/N) that it closes and opens again between commits.
    void forgetSourceFolders() { sourceFolders_ = SourceFolders(); }
    // Told in each commit what the staged files became, once their names are given and before
    // any moved source goes: the sorts' journal keeps that on disk first. A failure returned
    // keeps every moved source of the group where it is (the copy fails at RemovingSource).
    void setNamesGiven(std::function<Status(const std::vector<Outcome>&)> told) {
        namesGiven_ = std::move(told);
    }
    // A file whose data is on disk and whose name is about to be given: where, and the identity
    // of what was written (the name will hold that file).
    struct NameComing {
        std::string source;
        std::string folderPath;
        std::string name;  // the name it is to get, or the first free one of its "(n)" series
        FileStamp written; // its data as it stands now, all written
    };
    // Told in each commit, after the data's sync and before any name is given, which files are
    // about to get names: the sorts' journal records them first, so that a process killed while
    // names are given leaves no copy it doesn't know. A failure returned (the journal can't be
    // written) gives none of them a name: each fails with it, its source kept.
    void setNamesComing(std::function<Status(const std::vector<NameComing>&)> told) {
        namesComing_ = std::move(told);
    }
    // Called every few tens of milliseconds while the calling thread waits for a sync or for the
    // group's threads, which then run there or on a thread of their own: a window services its
    // events, so that "Отмена" answers during a slow stick's sync. It must not use the group. A
    // stop asked meanwhile changes nothing here: the names still come after their sync.
    void setWhileWaiting(std::function<void()> service) { whileWaiting_ = std::move(service); }
    // Asked on the calling thread while it waits (for a sync, for room on the threads, for the
    // threads) and as it commits. Once it says yes, the files staged so far are still done for
    // `grace` of work (on a local disk, all of them; a sync of data written already does not
    // count, since only names are left after it); then the group stops even on a slow disk: files
    // whose data was not begun are not copied, and files not named yet get no name. Their
    // temporaries go, their sources stay, and each comes from takeFinished() as not done
    // (FailureKind::Cancelled). Names given and moves made stay, and syncDestinationsAtEnd()
    // still puts them on disk. Without it a group finishes what it was given.
    void setStopAsked(std::function<bool()> asked, std::chrono::milliseconds grace = kStopGrace) {
        stopAsked_ = std::move(asked);
        stopGrace_ = grace;
    }
    // Tests act at the given moments through this; `path` is the temporary's or the source's.
    // A group with a hook uses no threads, so that the moments come in order.
    void setHook(std::function<void(TransferStep, const std::string& path)> hook) {
        hook_ = std::move(hook);
    }

    // The group's own parts, defined in transfer_group_parts.h for its files alone.
    struct Staged;
    struct Disk;
    struct MovedFile;
    struct DataJob;
    struct Pending;

private:
    // transfer_group.cpp: the group's own bookkeeping.
    // The source's folder (opened, kept from file to file) and its name there: a file is
    // then one look-up away, not a walk of its whole path.
    Result<SourceRef> locateSource(const std::string& path);
    Disk& diskOf(std::size_t folder);
    // The folder's place in folders_, kept open for the commit.
    Result<std::size_t> folderIndex(const KeptFolder& folder);
    // Whether files wait for `folder` (staged, not yet named there).
    bool waitsFor(std::size_t folder) const;
    // Staged files whose folder is no longer at its path are given the path it has now.
    void followMovedFolders();
    // A failure, or an outcome that changed nothing on disk or was synced already.
    void addOutcome(Outcome outcome);
    // An outcome whose name was given on `device`: it waits for the next sync there.
    void addUnconfirmed(dev_t device, Outcome outcome);
    struct Unconfirmed {
        dev_t device;
        Outcome outcome;
    };
    // The outcomes waiting on the devices of `syncing` (device: anything), whose sync begins now.
    std::vector<Unconfirmed> takeUnconfirmed(const std::map<dev_t, int>& syncing);
    // Those outcomes once that sync is done (device: 0 or its errno): finished, or failed as
    // not confirmed.
    void confirm(std::vector<Unconfirmed> covered, const std::map<dev_t, int>& synced);
    // Removes what the staged files left (their named temporaries) and forgets them.
    void discard();
    // Once a stop is asked: the staged files not named yet are not done, and discarded.
    void leaveUnnamed();
    // What the calling thread does while it waits: the caller's whileWaiting, and a look at
    // whether a stop was asked. Empty when the caller gave neither.
    std::function<void()> whileWaiting();
    // What the calling thread does while it waits for room on the threads: only the look at the
    // stop. A window serviced there would paint while the threads wait for the next files.
    std::function<void()> pollStop();
    bool stopping();
    // The result of a sync of the data written, waited for with whileWaiting(): its length
    // does not count against a stop's grace.
    std::map<dev_t, int> awaitSync(std::future<std::map<dev_t, int>>& synced);
    void hook(TransferStep step, const std::string& path) const {
        if (hook_) {
            hook_(step, path);
        }
    }

    // transfer_copy.cpp: copies, and moves between disks, through a temporary.
    Status stageCopy(const StageRequest& request, std::size_t folder);
    // With an identical twin of the open `source` in its folder, `staged` is finished (a copy)
    // or staged for the removal of its source (a move) and true is returned.
    bool stageIfTwin(Staged& staged, int source);
    // A move within one disk onto an identical twin: staged for the removal of its source, and
    // true returned.
    Result<bool> stageMoveOntoTwin(const StageRequest& request, std::size_t folder,
                                   const SourceRef& from);
    // The first time a copy goes into `folder` on a disk without unnamed temporaries, removes
    // the temporaries that dead processes left there (stale_temporaries.h).
    void removeStaleTemporariesOnce(std::size_t folder);
    // Writes the source's data and metadata to a new temporary for `staged`; on failure,
    // nothing is left behind.
    Status writeData(Staged& staged, int from, int folderFd, Disk& disk, bool keepsModes,
                     TransferObserver* observer);

    // transfer_moves.cpp: moves, by rename within a mount, as a new link for a link.
    Status stageMove(const StageRequest& request, std::size_t folder);
    // Whether the move goes to a thread: a rename within one mount on a slow disk.
    bool movesOnThread(const StageRequest& request, std::size_t folder);
    Status moveWithinDisk(const StageRequest& request, std::size_t folder, SourceRef& from,
                          const MovedFile& moved, bool& crossed);
    // A file listed twice: the group so far is committed; fails if the first row moved it.
    Status refuseSecondMove(const StageRequest& request, SourceRef& from,
                            const struct stat& linkInfo);
    // Commits first if files wait for `folder`, so that names are given in list order; then
    // waits for the moves on threads. `from` is opened again after a commit.
    Status placeEarlierNames(const std::string& source, std::size_t folder, SourceRef& from);
    Status commitAndLocateAgain(const std::string& source, SourceRef& from);

    // transfer_threads.cpp: the work handed to threads.
    // Starts the threads once files are seen to be slow (or always, if told); whether they run.
    bool startThreadsIfSlow();
    // Those threads, or else a thread per core for small copies on a local disk: whether any run.
    bool startThreadsForCopies();
    void timeStage(std::chrono::steady_clock::duration took);
    // The key of the jobs that give names in `folder` like `name`.
    std::string placementKey(std::size_t folder, const std::string& name);
    // A move within one mount, checked and renamed on a thread.
    Status postMove(const StageRequest& request, std::size_t folder);
    // A small copy's open and data, on a thread: on a local disk in batches, posted once full
    // or when the group waits for its threads (flushData).
    void postData(DataJob job);
    void flushData();
    // On a data job's thread: a copy whose identical twin stands in its folder is finished so
    // (true); the source is open.
    bool finishedAsTwin(DataJob& job);

    // transfer_commit.cpp: the commit's names and removed sources.
    void waitForThreads();
    // Waits until the jobs posted so far have run (told whileWaiting_ meanwhile).
    void waitForJobs();
    // Syncs each file system through its folder (device: descriptor), on a thread of its own
    // while whileWaiting_ is told; 0 or the errno of each.
    std::map<dev_t, int> syncServiced(const std::map<dev_t, int>& folders);
    // A folder on each file system the staged files are on, for its sync.
    std::map<dev_t, int> foldersToSync() const;
    // Once the staged files' data is synced (each file system's errno in `dataSynced`): their
    // names, the journal told, the moved sources removed, the outcomes kept.
    void giveNamesAndFinish(const std::map<dev_t, int>& dataSynced);
    Result<std::string> giveFinalName(Staged& staged);
    void removeMovedSource(Staged& staged, Outcome& outcome);
    // `refused`: no name is given, each file fails with it.
    std::vector<Outcome> giveFinalNames(const std::map<dev_t, int>& dataSynced,
                                        const std::optional<Failure>& refused);
    // The files about to get names told (setNamesComing): a failure if that was refused.
    std::optional<Failure> tellNamesComing();
    // Syncs the file systems where a moved source waits for its copy's name (device: errno).
    std::map<dev_t, int> syncNamesOfMoves(const std::vector<Outcome>& outcomes);
    // `kept`: every moved source stays, and its copy fails with it at RemovingSource.
    void removeMovedSources(std::vector<Outcome>& outcomes, const std::map<dev_t, int>& synced,
                            const std::optional<Failure>& kept);

    // transfer_pending.cpp: the group committed by commitSoon(), waiting for its sync.
    // Whether the staged files may wait for their sync while more are staged.
    bool mayCommitLater() const;
    // Whether a disk of the group has no unnamed temporaries, and whether two groups of them
    // may stand at once (the pending group's and the next one's).
    bool namedTemporaries() const;
    bool overlapsNamedTemporaries() const;
    // Whether `request` may be staged while the pending group waits: a copy whose name and
    // twin can't depend on the pending files'.
    bool passesPending(const StageRequest& request) const;
    bool pendingSynced() const;
    // Exchanges the files being staged (and their folders) with the pending group's.
    void swapWithPending();
    // Waits for the pending group's sync and gives its names; the files staged since stay.
    void finishPending();

    // A deque: a file's data is written on a thread while more files are staged.
    std::deque<Staged> staged_;
    std::mutex finishedMutex_; // threads add to finished_
    std::vector<Outcome> finished_;
    std::vector<Unconfirmed> unconfirmed_; // names given, not yet synced; under finishedMutex_
    // The destination folders of staged files, kept open (by device and inode) for the commit.
    std::vector<std::pair<KeptFolder, FileDescriptor>> folders_;
    std::map<std::string, std::size_t> pathFolders_; // the folder last staged for under a path
    std::map<dev_t, Disk> disks_;
    std::map<dev_t, bool> sourceModes_; // whether a source's disk keeps modes
    // A folder (opened for syncfs, with its path) on each disk a moved source was removed from
    // since the last sync at the end.
    std::map<dev_t, std::pair<FileDescriptor, std::string>> removedFrom_;
    // The destination folders (device, inode) cleared of stale temporaries in this group's life.
    std::set<std::pair<dev_t, ino_t>> cleanedFolders_;
    std::uint64_t stagedBytes_ = 0;
    std::function<void(TransferStep, const std::string&)> hook_;
    std::function<Status(const std::vector<Outcome>&)> namesGiven_;
    std::function<Status(const std::vector<NameComing>&)> namesComing_;
    std::function<void()> whileWaiting_;
    std::function<bool()> stopAsked_;
    std::chrono::milliseconds stopGrace_ = kStopGrace;
    bool syncing_ = false; // the calling thread waits for a sync
    std::optional<std::chrono::steady_clock::time_point> stopSeen_; // when a stop was first seen
    // Set by the calling thread once stopGrace_ has passed since; read by the jobs before each
    // file.
    std::atomic<bool> stopping_ = false;
    SourceFolders sourceFolders_;
    FollowedNames followedNames_; // StageRequest::followed
    Threads threadUse_ = Threads::WhenSlow;
    std::size_t posted_ = 0;         // moves handed to threads since the last commit
    bool slowThreads_ = false;       // jobs_ has the threads of a slow disk
    std::vector<DataJob> dataBatch_; // small copies' data not yet posted
    StageTimings timings_;           // of the last files staged
    std::unique_ptr<Pending> pending_;
    // Last, so that it goes first: its threads finish before what they use.
    std::unique_ptr<KeyedJobs> jobs_;
};

} // namespace brelk
