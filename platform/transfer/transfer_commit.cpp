// SPDX-License-Identifier: GPL-3.0-or-later
// The commit: the group's data made durable, then its names given in list order, then the
// sources of moves between disks removed once those names are durable too.
#include "platform/posix/cached_stat.h"
#include "platform/posix/file_identity.h"
#include "platform/transfer/placement_engine.h"
#include "platform/transfer/serviced_wait.h"
#include "platform/transfer/source_file.h"
#include "platform/transfer/transfer_group_parts.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <future>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace brelk {

namespace {

// Whether `name` in the folder holds the file written for `staged`; `now` is what it holds.
bool holdsWritten(int folderFd, const std::string& name, const TransferGroup::Staged& staged,
                  struct stat& now) {
    return ::fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(now.st_mode) && sameFile(now, staged.written);
}

// Gives the unnamed temporary `fd` the name `name` in the folder; 0 or the errno. Linking the
// descriptor itself spares the walk of its /proc path, but takes CAP_DAC_READ_SEARCH: without
// it the kernel answers ENOENT, and the process links through /proc from then on.
int linkUnnamed(int fd, int folderFd, const char* name) {
    static std::atomic<bool> byDescriptor = true;
    if (byDescriptor) {
        if (::linkat(fd, "", folderFd, name, AT_EMPTY_PATH) == 0) {
            return 0;
        }
        if (errno != ENOENT) {
            return errno;
        }
    }
    std::string path = "/proc/self/fd/";
    path += std::to_string(fd);
    if (::linkat(AT_FDCWD, path.c_str(), folderFd, name, AT_SYMLINK_FOLLOW) != 0) {
        return errno;
    }
    byDescriptor = false;
    return 0;
}

} // namespace

std::map<dev_t, int> syncFileSystems(const std::map<dev_t, int>& folders) {
    std::map<dev_t, int> synced;
    for (const auto& [device, fd] : folders) {
        synced[device] = ::syncfs(fd) == 0 ? 0 : errno;
    }
    return synced;
}

void TransferGroup::commit() {
    finishPending();
    waitForThreads();
    if (stopping()) {
        // A slow disk would take minutes for the sync and the names of a group: none are given.
        leaveUnnamed();
        return;
    }
    // 1. The data of every temporary on disk: one sync per file system, which also puts the
    // names given there before it on disk.
    const std::map<dev_t, int> toSync = foldersToSync();
    std::vector<Unconfirmed> covered = takeUnconfirmed(toSync);
    const std::map<dev_t, int> synced = syncServiced(toSync);
    confirm(std::move(covered), synced);
    giveNamesAndFinish(synced);
}

std::map<dev_t, int> TransferGroup::syncServiced(const std::map<dev_t, int>& folders) {
    const std::function<void()> service = whileWaiting();
    if (!service || folders.empty()) {
        return syncFileSystems(folders);
    }
    // The descriptors stay open meanwhile: the calling thread waits here, and whileWaiting_
    // does not use the group.
    std::future<std::map<dev_t, int>> synced;
    try {
        synced = std::async(std::launch::async, [folders] { return syncFileSystems(folders); });
    } catch (const std::system_error&) {
        return syncFileSystems(folders); // no thread to be had: the sync is done here
    }
    return awaitSync(synced);
}

void TransferGroup::waitForJobs() {
    if (jobs_) {
        jobs_->wait(whileWaiting());
    }
}

std::vector<TransferGroup::Unconfirmed>
TransferGroup::takeUnconfirmed(const std::map<dev_t, int>& syncing) {
    const std::lock_guard lock(finishedMutex_);
    std::vector<Unconfirmed> covered;
    std::vector<Unconfirmed> rest;
    for (Unconfirmed& waiting : unconfirmed_) {
        (syncing.count(waiting.device) != 0 ? covered : rest).push_back(std::move(waiting));
    }
    unconfirmed_ = std::move(rest);
    return covered;
}

void TransferGroup::confirm(std::vector<Unconfirmed> covered, const std::map<dev_t, int>& synced) {
    const std::lock_guard lock(finishedMutex_);
    for (Unconfirmed& waiting : covered) {
        const auto found = synced.find(waiting.device);
        const int error = found == synced.end() ? EIO : found->second;
        if (error != 0) {
            // The name may be lost with the disk: not counted, and a moved source stays.
            const std::string path = waiting.outcome.result.value();
            waiting.outcome.result =
                Result<std::string>::failure(notDurable(error, path, FailureStep::ConfirmingName));
            waiting.outcome.identical = false;
        }
        finished_.push_back(std::move(waiting.outcome));
    }
}

void TransferGroup::addUnconfirmed(dev_t device, Outcome outcome) {
    if (!outcome.result) {
        addOutcome(std::move(outcome));
        return;
    }
    const std::lock_guard lock(finishedMutex_);
    unconfirmed_.push_back({device, std::move(outcome)});
}

void TransferGroup::waitForThreads() {
    // The work handed to threads is done: every file's data is written, every move made.
    if (jobs_) {
        flushData();
        waitForJobs();
    }
    posted_ = 0;
}

std::optional<Failure> TransferGroup::tellNamesComing() {
    if (!namesComing_) {
        return std::nullopt;
    }
    std::vector<NameComing> coming;
    for (const Staged& staged : staged_) {
        if (staged.holds != Staged::Holds::Data) {
            continue;
        }
        // Taken now, its data whole: an unnamed copy has no identity taken before, and a
        // named one's was taken before its data was written.
        struct stat now {};
        const int folderFd = folders_[staged.folder].second.get();
        const bool known = staged.data.valid() ? ::fstat(staged.data.get(), &now) == 0
                                               : ::fstatat(folderFd, staged.temporary.c_str(), &now,
                                                           AT_SYMLINK_NOFOLLOW) == 0;
        coming.push_back(
            {staged.source, staged.folderPath, staged.name, stampOf(known ? now : staged.written)});
    }
    if (coming.empty()) {
        return std::nullopt;
    }
    const Status told = namesComing_(coming);
    return told ? std::nullopt : std::optional<Failure>(told.reason());
}

void TransferGroup::giveNamesAndFinish(const std::map<dev_t, int>& dataSynced) {
    followMovedFolders();
    const std::optional<Failure> refused = tellNamesComing();
    std::vector<Outcome> outcomes = giveFinalNames(dataSynced, refused);
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        outcomes[i].stamp = staged_[i].placed;
        outcomes[i].metadataLoss = staged_[i].metadataLoss;
        outcomes[i].nameLikeTaken = staged_[i].likeTaken;
    }
    std::optional<Failure> keepSources;
    if (namesGiven_) {
        std::vector<Outcome> given;
        for (std::size_t i = 0; i < staged_.size(); ++i) {
            if (staged_[i].holds != Staged::Holds::Failed) {
                given.push_back(outcomes[i]);
            }
        }
        if (const Status told = namesGiven_(given); !told) {
            keepSources = told.reason();
        }
    }
    // The names given now wait for the next sync of their disk, unless a moved source waits
    // there: that disk is synced now, which confirms them and the names given before.
    const std::map<dev_t, int> namesSynced = syncNamesOfMoves(outcomes);
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        const Staged& staged = staged_[i];
        if (staged.holds != Staged::Holds::Failed && !staged.removesSource) {
            addUnconfirmed(folders_[staged.folder].first.info.st_dev, std::move(outcomes[i]));
        }
    }
    confirm(takeUnconfirmed(namesSynced), namesSynced);
    removeMovedSources(outcomes, namesSynced, keepSources);
    {
        const std::lock_guard lock(finishedMutex_);
        for (std::size_t i = 0; i < staged_.size(); ++i) {
            if (staged_[i].holds != Staged::Holds::Failed && staged_[i].removesSource) {
                finished_.push_back(std::move(outcomes[i]));
            }
        }
    }
    discard();
}

Status TransferGroup::syncDestinationsAtEnd() {
    commit();
    // The names given since the last group's sync (a copy's, a rename's) are otherwise on disk
    // only when the system gets round to it: a stick pulled at "done" would lose them.
    std::map<dev_t, int> every;
    std::map<dev_t, int> toSync;
    for (const auto& [device, disk] : disks_) {
        every.emplace(device, disk.folder.get());
        if (disk.folder.valid()) {
            toSync.emplace(device, disk.folder.get());
        }
    }
    std::vector<Unconfirmed> covered = takeUnconfirmed(every);
    std::map<dev_t, int> synced = syncServiced(toSync);
    for (const auto& [device, fd] : every) {
        synced.try_emplace(device, EBADF); // a disk without a folder to sync it through
    }
    confirm(std::move(covered), synced);
    Status result = succeeded();
    for (const auto& [device, error] : synced) {
        if (error != 0) {
            result = Status::failure(notDurable(error));
            break;
        }
    }
    // Names on a disk the group never synced (none should be) are not known to be on disk.
    std::vector<Unconfirmed> rest;
    {
        const std::lock_guard lock(finishedMutex_);
        rest = std::exchange(unconfirmed_, {});
    }
    confirm(std::move(rest), {});
    // The removals of moved sources on their own disks: a snapshot taken now, or a stick
    // pulled, would otherwise show those files in both places.
    for (auto& [device, folder] : std::exchange(removedFrom_, {})) {
        if (disks_.count(device) != 0) {
            continue; // synced just now
        }
        hook(TransferStep::SyncingSources, folder.second);
        const int error = !folder.first.valid()               ? EBADF
                          : ::syncfs(folder.first.get()) == 0 ? 0
                                                              : errno;
        if (error != 0 && result) {
            result = Status::failure(notDurable(error, folder.second, FailureStep::SyncingSources));
        }
    }
    return result;
}

std::map<dev_t, int> TransferGroup::foldersToSync() const {
    // A folder of each file system a staged file is on.
    std::map<dev_t, int> folders;
    for (const Staged& staged : staged_) {
        if (staged.holds != Staged::Holds::Failed) {
            const auto& [identity, fd] = folders_[staged.folder];
            folders.try_emplace(identity.info.st_dev, fd.get());
        }
    }
    return folders;
}

std::vector<TransferGroup::Outcome>
TransferGroup::giveFinalNames(const std::map<dev_t, int>& dataSynced,
                              const std::optional<Failure>& refused) {
    // 2. Names, in the order staged (on threads, in that order within each family of names).
    std::vector<Outcome> outcomes;
    outcomes.reserve(staged_.size());
    // On threads, each family of names goes to one of a few lists, which a job names in list
    // order: a job per file would cost about as much as a local disk's link.
    std::vector<std::vector<std::size_t>> lists(jobs_ ? jobs_->threads() * 4 : 0);
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        Staged& staged = staged_[i];
        outcomes.push_back({staged.source,
                            Result<std::string>::failure(failureOf(FailureKind::NotTransferred)),
                            false,
                            {},
                            staged.row});
        Outcome& outcome = outcomes.back();
        if (staged.holds == Staged::Holds::Failed) {
            continue; // reported when it failed
        }
        // A file system not synced for the group: its files are not known to be on disk.
        const auto synced = dataSynced.find(folders_[staged.folder].first.info.st_dev);
        if (refused && staged.holds == Staged::Holds::Data) {
            outcome.result = Result<std::string>::failure(*refused);
        } else if (const int error = synced == dataSynced.end() ? EIO : synced->second) {
            outcome.result = Result<std::string>::failure(notDurable(error));
        } else if (staged.holds == Staged::Holds::Twin) {
            outcome.result =
                Result<std::string>::success(joinPath(staged.folderPath, staged.finalName));
            outcome.identical = true;
        } else if (stopping()) {
            outcome.result = Result<std::string>::failure(failureOf(FailureKind::Cancelled));
        } else if (jobs_) {
            const std::size_t key = std::hash<std::string>{}(
                placementKey(staged.folder,
                             staged.nameLike ? followedNames_.keyName(*staged.nameLike, staged.name)
                                             : staged.name));
            lists[key % lists.size()].push_back(i);
        } else {
            outcome.result = giveFinalName(staged);
        }
    }
    for (std::size_t list = 0; list < lists.size(); ++list) {
        if (!lists[list].empty()) {
            jobs_->post(std::to_string(list), [this, &outcomes, files = &lists[list]] {
                for (const std::size_t i : *files) {
                    // A stop that came meanwhile leaves the rest unnamed, not done.
                    outcomes[i].result =
                        stopping_ ? Result<std::string>::failure(failureOf(FailureKind::Cancelled))
                                  : giveFinalName(staged_[i]);
                }
            });
        }
    }
    waitForJobs();
    return outcomes;
}

std::map<dev_t, int> TransferGroup::syncNamesOfMoves(const std::vector<Outcome>& outcomes) {
    // 3. A second sync per file system, asked for only where a source waits.
    std::map<dev_t, int> toSync;
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        const Staged& staged = staged_[i];
        if (!staged.removesSource || staged.holds == Staged::Holds::Failed || !outcomes[i].result) {
            continue;
        }
        const auto& [identity, fd] = folders_[staged.folder];
        toSync.try_emplace(identity.info.st_dev, fd.get());
    }
    return syncServiced(toSync);
}

void TransferGroup::removeMovedSources(std::vector<Outcome>& outcomes,
                                       const std::map<dev_t, int>& namesSynced,
                                       const std::optional<Failure>& kept) {
    // Moved sources, once their copies' names are on disk too.
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        Staged& staged = staged_[i];
        Outcome& outcome = outcomes[i];
        if (!staged.removesSource || staged.holds == Staged::Holds::Failed || !outcome.result) {
            continue;
        }
        if (kept) {
            outcome.result = Result<std::string>::failure(
                during(*kept, FailureStep::RemovingSource, outcome.result.value()));
            continue;
        }
        const int error = namesSynced.at(folders_[staged.folder].first.info.st_dev);
        if (error != 0) {
            // The copy's name may be lost with the disk: the move is not done, its source stays.
            outcome.result = Result<std::string>::failure(
                notDurable(error, outcome.result.value(), FailureStep::ConfirmingName));
            outcome.identical = false;
            continue;
        }
        removeMovedSource(staged, outcome);
    }
}

Result<std::string> TransferGroup::giveFinalName(Staged& staged) {
    const int folderFd = folders_[staged.folder].second.get();
    // Known since the file was staged; at(): threads place names side by side.
    Disk& disk = disks_.at(folders_[staged.folder].first.info.st_dev);
    hook(TransferStep::BeforePlacing, joinPath(staged.folderPath, staged.temporary));
    if (!staged.temporary.empty()) {
        // The name of a temporary can be taken over by anyone who may write to the folder: only
        // the file written gets the final name.
        struct stat now {};
        if (cachedStat(folderFd, staged.temporary.c_str(), AT_SYMLINK_NOFOLLOW, now) != 0 ||
            !S_ISREG(now.st_mode) || !sameFile(now, staged.written)) {
            return Result<std::string>::failure(failureOf(
                FailureKind::TemporarySwapped, joinPath(staged.folderPath, staged.temporary)));
        }
    }
    const auto place = [&](const std::string& candidate) {
        if (staged.temporary.empty()) {
            return linkUnnamed(staged.data.get(), folderFd, candidate.c_str());
        }
        hook(TransferStep::BeforeRenaming, joinPath(staged.folderPath, staged.temporary));
        return disk.placer.rename(folderFd, staged.temporary.c_str(), folderFd, candidate.c_str());
    };
    const std::optional<std::string> like =
        staged.nameLike ? followedNames_.nameFor(*staged.nameLike, splitPath(staged.source).name)
                        : std::nullopt;
    const auto nameLike = [&] {
        LiveFolderView live(folderFd, folders_[staged.folder].first.info, disk.traits, place);
        return giveNameLike(live, staged.folderPath, *like, staged.name, staged.likeTaken);
    };
    Result<std::string> placed =
        staged.exactName ? placeUnderExactName(folderFd, staged.folderPath, staged.name, place)
        : like           ? nameLike()
               : placeUnderFreeName(folderFd, staged.folderPath, staged.name, disk.traits, place);
    struct stat now {};
    if (placed && !staged.temporary.empty() &&
        !holdsWritten(folderFd, placed.value(), staged, now)) {
        // The temporary was swapped between its check and its rename (a FUSE disk renames by
        // several calls): the file now under the name is not the one written.
        return Result<std::string>::failure(failureOf(
            FailureKind::TemporarySwapped, joinPath(staged.folderPath, staged.temporary)));
    }
    if (placed) {
        // An unnamed temporary stays open until the group is done: while it is, no other file can
        // get its inode number, which the check before a moved source goes relies on.
        const bool renamed = !staged.temporary.empty();
        staged.temporary.clear();
        staged.finalName = placed.value();
        if (staged.followed) {
            followedNames_.given(staged.row, staged.finalName);
        }
        keepTimesAfterRename(disk.traits, folderFd, staged.finalName, staged.sourceInfo);
        // Taken after the link or rename, which moved the ctime, and after the times given
        // again on a FAT disk. The unnamed temporary is still open: its stat needs no look-up;
        // a renamed one was looked at just now, unless its times were given again.
        if (!renamed) {
            if (::fstat(staged.data.get(), &now) == 0) {
                staged.placed = stampOf(now);
            }
        } else if (!disk.traits.windowsNames ||
                   ::fstatat(folderFd, staged.finalName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
            staged.placed = stampOf(now);
        }
        placed.value() = joinPath(staged.folderPath, placed.value());
    }
    return placed;
}

void TransferGroup::removeMovedSource(Staged& staged, Outcome& outcome) {
    const std::string copyPath = outcome.result.value();
    auto fail = [&](Failure why) {
        outcome.result = Result<std::string>::failure(
            during(std::move(why), FailureStep::RemovingSource, copyPath));
    };
    hook(TransferStep::BeforeRemovingSource, staged.source);
    // The copy's name must still hold the file written: a source goes only for its own copy.
    struct stat copy {};
    if (::fstatat(folders_[staged.folder].second.get(), staged.finalName.c_str(), &copy,
                  AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(copy, staged.written) ||
        (staged.holds == Staged::Holds::Twin && changedSince(staged.written, copy))) {
        fail(failureOf(FailureKind::CopyReplaced));
        return;
    }
    const Result<SourceRef> ref = locateSource(staged.source);
    if (!ref) {
        fail(ref.reason());
        return;
    }
    struct stat now {};
    if (::fstatat(ref.value().at(), ref.value().name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(failureFromError(errno));
        return;
    }
    if (!sameFile(now, staged.sourceInfo)) {
        fail(failureOf(FailureKind::SourceReplaced));
        return;
    }
    // Written to while its copy was on its way: the copy is no longer the whole file.
    if (changedSince(staged.sourceInfo, now)) {
        fail(failureOf(FailureKind::SourceChanged));
        return;
    }
    if (::unlinkat(ref.value().at(), ref.value().name.c_str(), 0) != 0) {
        fail(failureFromError(errno));
        return;
    }
    if (removedFrom_.count(now.st_dev) == 0) {
        const std::string folder = splitPath(staged.source).folder;
        // syncfs needs a descriptor opened for reading: the kept handle is a bare O_PATH one.
        FileDescriptor opened(
            ref.value().at() == AT_FDCWD
                ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                : ::openat(ref.value().at(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        removedFrom_.emplace(now.st_dev, std::pair{std::move(opened), folder});
    }
}

} // namespace brelk
