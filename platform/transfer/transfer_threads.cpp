// SPDX-License-Identifier: GPL-3.0-or-later
// The work a group hands to threads: on a slow disk (a NAS, where every call is a round trip)
// small copies' data, moves within one mount, and the commit's names; on a local disk small
// copies' data and names, a thread per core.
#include "core/slow_disk.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/usable_cores.h"
#include "platform/transfer/identical_twin.h"
#include "platform/transfer/transfer_group_parts.h"

#include "core/collision_name.h"

#include <cerrno>
#include <fcntl.h>

namespace brelk {

namespace {

// Enough threads that a NAS's round trips overlap, and a bounded queue. A local file takes well
// under SlowDisk::kFile; on a disk with a millisecond per call, several.
constexpr std::size_t kThreads = 16;
constexpr std::size_t kQueuedJobs = 64;
constexpr std::size_t kDataBatch = 16;

// A move within one mount, the file (or a link itself) renamed under a free name, as
// moveWithinDisk does on the calling thread.
// `stamp`: the file under its new name.
Result<std::string> renameInto(int sourceFolder, const std::string& name, int folderFd,
                               dev_t device, const std::string& folderPath, NamePlacer& placer,
                               const FileSystemTraits& traits, std::optional<FileStamp>& stamp) {
    using R = Result<std::string>;
    const Result<TransferGroup::MovedFile> moved = lookUpMoved(sourceFolder, name);
    if (!moved) {
        return R::failure(moved.reason());
    }
    // Only a file mounted over its own name is on another disk here; rename would refuse it.
    if (moved.value().linkInfo.st_dev != device) {
        return R::failure(failureFromError(EXDEV));
    }
    R placed =
        placeUnderFreeName(folderFd, folderPath, name, traits, [&](const std::string& candidate) {
            return placer.rename(sourceFolder, name.c_str(), folderFd, candidate.c_str());
        });
    if (placed) {
        keepTimesAfterRename(traits, folderFd, placed.value(), moved.value().fileInfo);
        // Looked at here, on the thread: from the calling thread, by its path, a round trip
        // per level of it on a slow disk.
        stamp = stampAt(folderFd, placed.value());
        placed.value() = joinPath(folderPath, placed.value());
    }
    return placed;
}

} // namespace

bool TransferGroup::startThreadsIfSlow() {
    const bool slow = threadUse_ == Threads::Always ||
                      (threadUse_ == Threads::WhenSlow && timings_.slow(SlowDisk::kFile));
    if (!slowThreads_ && !hook_ && slow) {
        // A pool started for a local disk finishes its jobs as it goes.
        jobs_ = std::make_unique<KeyedJobs>(kThreads, kQueuedJobs);
        slowThreads_ = true;
    }
    return slowThreads_;
}

bool TransferGroup::startThreadsForCopies() {
    if (startThreadsIfSlow()) {
        return true;
    }
    // On a local disk a small copy is all system calls: one thread per core writes data and
    // gives names while the calling thread looks up the next sources. One core gains nothing.
    if (jobs_ || hook_ || threadUse_ != Threads::WhenSlow) {
        return jobs_ != nullptr;
    }
    // Asked once: a system call each time.
    static const std::size_t cores = usableCores();
    if (cores >= 2) {
        jobs_ = std::make_unique<KeyedJobs>(cores, kQueuedJobs);
    }
    return jobs_ != nullptr;
}

void TransferGroup::timeStage(std::chrono::steady_clock::duration took) {
    if (slowThreads_ || threadUse_ != Threads::WhenSlow) {
        return;
    }
    timings_.add(took);
}

std::string TransferGroup::placementKey(std::size_t folder, const std::string& name) {
    // A FAT disk also answers to a long name's 8.3 alias ("IMG_20~1.JPG" for
    // "IMG_20260101_1.jpg"), which no family of names foresees; and there (FAT, exFAT through
    // FUSE: no RENAME_NOREPLACE, no links) a name is an O_EXCL reservation that the rename then
    // replaces, so a process killed between the two leaves an empty file under that name.
    // Every name on such a disk waits for the one before: a kill leaves at most one.
    if (diskOf(folder).traits.windowsNames) {
        return "disk " + std::to_string(folders_[folder].first.info.st_dev);
    }
    return std::to_string(folder) + '/' + collisionFamily(name);
}

void TransferGroup::postData(DataJob job) {
    dataBatch_.push_back(std::move(job));
    // A job per file on a slow disk, where files overlap their round trips; on a local disk a
    // job per file would cost the threads' hand-over as much as the copy.
    if (slowThreads_ || dataBatch_.size() >= kDataBatch) {
        flushData();
    }
}

bool TransferGroup::finishedAsTwin(DataJob& job) {
    Staged& queued = *job.staged;
    std::optional<Twin> twin =
        findIdenticalTwin(job.folderFd, job.twinName, job.from.get(), queued.sourceInfo.st_size);
    if (!twin) {
        return false;
    }
    job.from.reset();
    queued.holds = Staged::Holds::Failed; // nothing to name
    // The twin may be a name this sort gave that is not on disk yet.
    addUnconfirmed(job.device,
                   {queued.source,
                    Result<std::string>::success(joinPath(queued.folderPath, twin->name)),
                    true,
                    {},
                    queued.row});
    return true;
}

void TransferGroup::flushData() {
    if (dataBatch_.empty()) {
        return;
    }
    auto batch = std::make_shared<std::vector<DataJob>>(std::move(dataBatch_));
    dataBatch_.clear();
    // Data lands under a temporary name: it can't meet another file's, so any thread will do.
    std::string key = "data ";
    key += std::to_string(staged_.size());
    jobs_->post(
        key,
        [this, batch] {
            for (DataJob& job : *batch) {
                Staged& queued = *job.staged;
                if (stopping_) {
                    // Not begun when the stop came: nothing is written, the file is not done.
                    queued.holds = Staged::Holds::Failed;
                    addOutcome({queued.source,
                                Result<std::string>::failure(failureOf(FailureKind::Cancelled)),
                                false,
                                {},
                                queued.row});
                    continue;
                }
                Status written = succeeded();
                if (!job.from.valid()) {
                    Result<OpenedSource> opened = openLookedUp(job.source);
                    if (opened) {
                        job.from = std::move(opened.value().fd);
                        queued.sourceInfo = opened.value().info;
                    } else {
                        written = Status::failure(opened.reason());
                    }
                }
                job.source.handle.reset();
                if (written && !job.twinName.empty() && finishedAsTwin(job)) {
                    continue;
                }
                if (written) {
                    written = writeData(queued, job.from.get(), job.folderFd, *job.disk,
                                        job.keepsModes, nullptr);
                }
                job.from.reset();
                if (!written) {
                    queued.holds = Staged::Holds::Failed;
                    const Failure why =
                        whenFolderRemoved(written.reason(), job.folderFd, queued.folderPath);
                    addOutcome(
                        {queued.source, Result<std::string>::failure(why), false, {}, queued.row});
                }
            }
        },
        pollStop());
}

Status TransferGroup::postMove(const StageRequest& request, std::size_t folder) {
    const std::string& source = request.source;
    const std::string& folderPath = request.folderPath;
    const std::size_t row = request.row;
    // A commit may have opened other sources' folders: this one is asked for again.
    const Result<SourceRef> ref = locateSource(source);
    if (!ref) {
        return Status::failure(ref.reason());
    }
    // The job keeps its own handle: the calling thread moves on to other folders.
    auto from = std::make_shared<FileDescriptor>(::fcntl(ref.value().at(), F_DUPFD_CLOEXEC, 0));
    if (!from->valid()) {
        return Status::failure(failureFromError(errno));
    }
    const std::string name = ref.value().name;
    const int folderFd = folders_[folder].second.get();
    const dev_t device = folders_[folder].first.info.st_dev;
    Disk& disk = diskOf(folder);
    ++posted_;
    jobs_->post(
        placementKey(folder, name),
        [this, &disk, from, source, name, folderFd, device, folderPath, row] {
            if (stopping_) {
                addOutcome({source,
                            Result<std::string>::failure(failureOf(FailureKind::Cancelled)),
                            false,
                            {},
                            row});
                return;
            }
            std::optional<FileStamp> stamp;
            Result<std::string> moved = renameInto(from->get(), name, folderFd, device, folderPath,
                                                   disk.placer, disk.traits, stamp);
            addUnconfirmed(device, {source, std::move(moved), false, stamp, row});
        },
        pollStop());
    return succeeded();
}

} // namespace brelk
