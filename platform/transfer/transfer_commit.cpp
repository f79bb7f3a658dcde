// SPDX-License-Identifier: GPL-3.0-or-later
// The commit: the group's data made durable, then its names given in list order, then the
// sources of moves between disks removed once those names are durable too.
#include "platform/transfer/transfer_commit.h"

#include "core/debug_log.h"
#include "platform/posix/cached_stat.h"
#include "platform/posix/file_identity.h"
#include "platform/transfer/followed_names.h"
#include "platform/transfer/group_stop.h"
#include "platform/transfer/placement_engine.h"
#include "platform/transfer/serviced_wait.h"
#include "platform/transfer/source_file.h"
#include "platform/transfer/transfer_pool.h"
#include "platform/transfer/transfer_stager.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace brelk {

namespace {

// Whether `name` in the folder holds the file written for `staged`; `now` is what it holds.
bool holdsWritten(int folderFd, const std::string& name, const StagedFile& staged,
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

std::map<dev_t, int> CommitPipeline::foldersToSync() const {
    std::map<dev_t, int> folders = files_.foldersToSync();
    for (const dev_t device : outcomes_.unconfirmedDevices()) {
        const auto disk = disks_.byDevice.find(device);
        if (folders.count(device) == 0 && disk != disks_.byDevice.end() &&
            disk->second.folder.valid()) {
            folders.emplace(device, disk->second.folder.get());
        }
    }
    return folders;
}

void CommitPipeline::commit() {
    finishPending();
    waitForThreads();
    if (stop_.stopping()) {
        // A slow disk would take minutes for the sync and the names of a group: none are given.
        BRELK_DEBUG(Transfer) << "group of " << files_.staged.size()
                              << " files left unnamed: stopping";
        leaveUnnamed();
        return;
    }
    // 1. The data of every temporary on disk: one sync per file system, which also puts the
    // names given there before it on disk.
    const std::map<dev_t, int> toSync = foldersToSync();
    std::vector<Unconfirmed> covered = outcomes_.takeUnconfirmed(toSync);
    const auto syncBegan = std::chrono::steady_clock::now();
    const std::map<dev_t, int> synced = syncServiced(toSync);
    BRELK_DEBUG(Transfer) << "group synced (disks: " << toSync.size() << ") in "
                          << DebugSince{syncBegan};
    outcomes_.confirm(std::move(covered), synced);
    giveNamesAndFinish(synced);
}

void CommitPipeline::leaveUnnamed() {
    for (const StagedFile& staged : files_.staged) {
        if (staged.holds != StagedFile::Holds::Failed) {
            outcomes_.add({staged.source,
                           Result<std::string>::failure(failureOf(FailureKind::Cancelled)),
                           false,
                           {},
                           staged.row});
        }
    }
    files_.discard(pool_);
}

std::map<dev_t, int> CommitPipeline::syncServiced(const std::map<dev_t, int>& folders) {
    const std::function<void()> service = stop_.whileWaiting();
    if (!service || folders.empty()) {
        return syncFileSystems(folders);
    }
    // The descriptors stay open meanwhile: the calling thread waits here, and whileWaiting
    // does not use the group.
    std::future<std::map<dev_t, int>> synced;
    try {
        synced = std::async(std::launch::async, [folders] { return syncFileSystems(folders); });
    } catch (const std::system_error&) {
        return syncFileSystems(folders); // no thread to be had: the sync is done here
    }
    return stop_.awaitSync(synced);
}

void CommitPipeline::waitForThreads() {
    if (pool_.running()) {
        stager_.flushData();
        pool_.wait(stop_.whileWaiting());
    }
    pool_.forgetMoves();
}

std::optional<Failure> CommitPipeline::tellNamesComing() {
    if (!namesComing_) {
        return std::nullopt;
    }
    std::vector<NameComing> coming;
    for (const StagedFile& staged : files_.staged) {
        if (staged.holds != StagedFile::Holds::Data) {
            continue;
        }
        // Taken now, its data whole: an unnamed copy has no identity taken before, and a
        // named one's was taken before its data was written.
        struct stat now {};
        const int folderFd = files_.folderFd(staged.folder);
        const bool known = staged.data.valid() ? ::fstat(staged.data.get(), &now) == 0
                                               : ::fstatat(folderFd, staged.temporary.c_str(), &now,
                                                           AT_SYMLINK_NOFOLLOW) == 0;
        coming.push_back({staged.source, staged.folderPath, staged.name,
                          stampOf(known ? now : staged.written), staged.row, staged.temporary});
    }
    if (coming.empty()) {
        return std::nullopt;
    }
    const Status told = namesComing_(coming);
    return told ? std::nullopt : std::optional<Failure>(told.reason());
}

void CommitPipeline::giveNamesAndFinish(const std::map<dev_t, int>& dataSynced) {
    const auto began = std::chrono::steady_clock::now();
    files_.followMovedFolders();
    const std::optional<Failure> refused = tellNamesComing();
    std::vector<Outcome> outcomes = giveFinalNames(dataSynced, refused);
    for (std::size_t i = 0; i < files_.staged.size(); ++i) {
        outcomes[i].stamp = files_.staged[i].placed;
        outcomes[i].metadataLoss = files_.staged[i].metadataLoss;
        outcomes[i].digest = files_.staged[i].contentDigest;
        outcomes[i].nameLikeTaken = files_.staged[i].likeTaken;
    }
    const std::optional<Failure> keepSources = tellNamesGiven(outcomes);
    confirmAndRemoveSources(outcomes, keepSources);
    BRELK_DEBUG(Transfer) << "group committed: " << files_.staged.size() << " files, "
                          << std::count_if(files_.staged.begin(), files_.staged.end(),
                                           [](const StagedFile& staged) {
                                               return staged.holds == StagedFile::Holds::Failed;
                                           })
                          << " failed, names given in " << DebugSince{began};
    files_.discard(pool_);
}

std::optional<Failure> CommitPipeline::tellNamesGiven(const std::vector<Outcome>& outcomes) {
    if (!namesGiven_) {
        return std::nullopt;
    }
    std::vector<Outcome> given;
    for (std::size_t i = 0; i < files_.staged.size(); ++i) {
        if (files_.staged[i].holds != StagedFile::Holds::Failed) {
            given.push_back(outcomes[i]);
        }
    }
    const Status told = namesGiven_(given);
    return told ? std::nullopt : std::optional<Failure>(told.reason());
}

void CommitPipeline::confirmAndRemoveSources(std::vector<Outcome>& outcomes,
                                             const std::optional<Failure>& keepSources) {
    // The names given now wait for the next sync of their disk, unless a moved source waits
    // there: that disk is synced now, which confirms them and the names given before.
    const std::map<dev_t, int> namesSynced = syncNamesOfMoves(outcomes);
    for (std::size_t i = 0; i < files_.staged.size(); ++i) {
        const StagedFile& staged = files_.staged[i];
        if (staged.holds != StagedFile::Holds::Failed && !staged.removesSource) {
            outcomes_.addUnconfirmed(files_.device(staged.folder), std::move(outcomes[i]));
        }
    }
    outcomes_.confirm(outcomes_.takeUnconfirmed(namesSynced), namesSynced);
    removeMovedSources(outcomes, namesSynced, keepSources);
    for (std::size_t i = 0; i < files_.staged.size(); ++i) {
        const StagedFile& staged = files_.staged[i];
        if (staged.holds != StagedFile::Holds::Failed && staged.removesSource) {
            outcomes_.add(std::move(outcomes[i]));
        }
    }
}

Status CommitPipeline::syncDestinationsAtEnd() {
    commit();
    // The names given since the last group's sync (a copy's, a rename's) are otherwise on disk
    // only when the system gets round to it: a stick pulled at "done" would lose them.
    std::map<dev_t, int> every;
    std::map<dev_t, int> toSync;
    for (const auto& [device, disk] : disks_.byDevice) {
        every.emplace(device, disk.folder.get());
        if (disk.folder.valid()) {
            toSync.emplace(device, disk.folder.get());
        }
    }
    std::vector<Unconfirmed> covered = outcomes_.takeUnconfirmed(every);
    std::map<dev_t, int> synced = syncServiced(toSync);
    for (const auto& [device, fd] : every) {
        synced.try_emplace(device, EBADF); // a disk without a folder to sync it through
    }
    outcomes_.confirm(std::move(covered), synced);
    Status result = succeeded();
    for (const auto& [device, error] : synced) {
        if (error != 0) {
            result = Status::failure(notDurable(error));
            break;
        }
    }
    // Names on a disk the group never synced (none should be) are not known to be on disk.
    outcomes_.confirm(outcomes_.takeAllUnconfirmed(), {});
    syncSourceDisks(result);
    return result;
}

void CommitPipeline::syncSourceDisks(Status& result) {
    // The removals of moved sources on their own disks: a snapshot taken now, or a stick
    // pulled, would otherwise show those files in both places.
    for (auto& [device, folder] : std::exchange(removedFrom_, {})) {
        if (disks_.byDevice.count(device) != 0) {
            continue; // synced just now
        }
        hook_(TransferStep::SyncingSources, folder.second);
        const int error = !folder.first.valid()               ? EBADF
                          : ::syncfs(folder.first.get()) == 0 ? 0
                                                              : errno;
        if (error != 0 && result) {
            result = Status::failure(notDurable(error, folder.second, FailureStep::SyncingSources));
        }
    }
}

std::vector<CommitPipeline::Outcome>
CommitPipeline::giveFinalNames(const std::map<dev_t, int>& dataSynced,
                               const std::optional<Failure>& refused) {
    // 2. Names, in the order staged (on threads, in that order within each family of names).
    std::vector<Outcome> outcomes;
    outcomes.reserve(files_.staged.size());
    // On threads, each family of names goes to one of a few lists, which a job names in list
    // order: a job per file would cost about as much as a local disk's link.
    std::vector<std::vector<std::size_t>> lists(pool_.running() ? pool_.threads() * 4 : 0);
    for (std::size_t i = 0; i < files_.staged.size(); ++i) {
        outcomes.push_back(outcomeBeforeName(i, dataSynced, refused, lists));
    }
    giveNamesOnThreads(outcomes, lists);
    return outcomes;
}

CommitPipeline::Outcome
CommitPipeline::outcomeBeforeName(std::size_t i, const std::map<dev_t, int>& dataSynced,
                                  const std::optional<Failure>& refused,
                                  std::vector<std::vector<std::size_t>>& lists) {
    StagedFile& staged = files_.staged[i];
    Outcome outcome{staged.source,
                    Result<std::string>::failure(failureOf(FailureKind::NotTransferred)),
                    false,
                    {},
                    staged.row};
    if (staged.holds == StagedFile::Holds::Failed) {
        return outcome; // reported when it failed
    }
    // A file system not synced for the group: its files are not known to be on disk.
    const auto synced = dataSynced.find(files_.device(staged.folder));
    if (refused && staged.holds == StagedFile::Holds::Data) {
        outcome.result = Result<std::string>::failure(*refused);
    } else if (const int error = synced == dataSynced.end() ? EIO : synced->second) {
        outcome.result = Result<std::string>::failure(notDurable(error));
    } else if (staged.holds == StagedFile::Holds::Twin) {
        outcome.result =
            Result<std::string>::success(joinPath(staged.folderPath, staged.finalName));
        outcome.identical = true;
    } else if (stop_.stopping()) {
        outcome.result = Result<std::string>::failure(failureOf(FailureKind::Cancelled));
    } else if (pool_.running()) {
        // A companion goes on its photo's list: its name waits for the photo's.
        const std::size_t key = std::hash<std::string>{}(placementKey(
            disks_, files_, staged.folder,
            staged.nameLike ? followed_.keyName(*staged.nameLike, staged.name) : staged.name));
        lists[key % lists.size()].push_back(i);
    } else {
        outcome.result = giveFinalName(staged);
    }
    return outcome;
}

void CommitPipeline::giveNamesOnThreads(std::vector<Outcome>& outcomes,
                                        std::vector<std::vector<std::size_t>>& lists) {
    // Each job writes only its own files' outcomes; they are read once all jobs are done.
    for (std::size_t list = 0; list < lists.size(); ++list) {
        if (!lists[list].empty()) {
            pool_.post(std::to_string(list), [this, &outcomes, files = &lists[list]] {
                for (const std::size_t i : *files) {
                    // A stop that came meanwhile leaves the rest unnamed, not done.
                    outcomes[i].result =
                        stop_.stopped()
                            ? Result<std::string>::failure(failureOf(FailureKind::Cancelled))
                            : giveFinalName(files_.staged[i]);
                }
            });
        }
    }
    pool_.wait(stop_.whileWaiting());
}

std::map<dev_t, int> CommitPipeline::syncNamesOfMoves(const std::vector<Outcome>& outcomes) {
    // 3. A second sync per file system, asked for only where a source waits.
    std::map<dev_t, int> toSync;
    for (std::size_t i = 0; i < files_.staged.size(); ++i) {
        const StagedFile& staged = files_.staged[i];
        if (!staged.removesSource || staged.holds == StagedFile::Holds::Failed ||
            !outcomes[i].result) {
            continue;
        }
        toSync.try_emplace(files_.device(staged.folder), files_.folderFd(staged.folder));
    }
    return syncServiced(toSync);
}

void CommitPipeline::removeMovedSources(std::vector<Outcome>& outcomes,
                                        const std::map<dev_t, int>& namesSynced,
                                        const std::optional<Failure>& kept) {
    // Moved sources, once their copies' names are on disk too.
    for (std::size_t i = 0; i < files_.staged.size(); ++i) {
        StagedFile& staged = files_.staged[i];
        Outcome& outcome = outcomes[i];
        if (!staged.removesSource || staged.holds == StagedFile::Holds::Failed || !outcome.result) {
            continue;
        }
        if (kept) {
            outcome.result = Result<std::string>::failure(
                during(*kept, FailureStep::RemovingSource, outcome.result.value()));
            continue;
        }
        const int error = namesSynced.at(files_.device(staged.folder));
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

Result<std::string> CommitPipeline::giveFinalName(StagedFile& staged) {
    const int folderFd = files_.folderFd(staged.folder);
    // Known since the file was staged; at(): threads place names side by side.
    GroupDisk& disk = disks_.at(files_.device(staged.folder));
    hook_(TransferStep::BeforePlacing, joinPath(staged.folderPath, staged.temporary));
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
        hook_(TransferStep::BeforeRenaming, joinPath(staged.folderPath, staged.temporary));
        return disk.placer.rename(folderFd, staged.temporary.c_str(), folderFd, candidate.c_str());
    };
    const std::optional<std::string> like =
        staged.nameLike ? followed_.nameFor(*staged.nameLike, splitPath(staged.source).name)
                        : std::nullopt;
    const auto nameLike = [&] {
        LiveFolderView live(folderFd, files_.folders[staged.folder].first.info, disk.traits, place);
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
            followed_.given(staged.row, staged.finalName);
        }
        keepTimesAfterRename(disk.traits, folderFd, staged.finalName, staged.sourceInfo);
        stampPlaced(staged, disk, folderFd, renamed, now);
        placed.value() = joinPath(staged.folderPath, placed.value());
    }
    return placed;
}

void CommitPipeline::stampPlaced(StagedFile& staged, const GroupDisk& disk, int folderFd,
                                 bool renamed, struct stat& now) {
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
}

void CommitPipeline::removeMovedSource(StagedFile& staged, Outcome& outcome) {
    const std::string copyPath = outcome.result.value();
    auto fail = [&](Failure why) {
        outcome.result = Result<std::string>::failure(
            during(std::move(why), FailureStep::RemovingSource, copyPath));
    };
    hook_(TransferStep::BeforeRemovingSource, staged.source);
    // The copy's name must still hold the file written: a source goes only for its own copy.
    struct stat copy {};
    if (::fstatat(files_.folderFd(staged.folder), staged.finalName.c_str(), &copy,
                  AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(copy, staged.written) ||
        (staged.holds == StagedFile::Holds::Twin && changedSince(staged.written, copy))) {
        fail(failureOf(FailureKind::CopyReplaced));
        return;
    }
    const Result<SourceRef> ref = locateSource(sources_, staged.source);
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
    keepRemovedFrom(staged, ref.value(), now.st_dev);
}

void CommitPipeline::keepRemovedFrom(const StagedFile& staged, const SourceRef& ref, dev_t device) {
    if (removedFrom_.count(device) != 0) {
        return;
    }
    const std::string folder = splitPath(staged.source).folder;
    // syncfs needs a descriptor opened for reading: the kept handle is a bare O_PATH one.
    FileDescriptor opened(ref.at() == AT_FDCWD
                              ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : ::openat(ref.at(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    removedFrom_.emplace(device, std::pair{std::move(opened), folder});
}

} // namespace brelk
