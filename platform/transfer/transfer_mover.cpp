// SPDX-License-Identifier: GPL-3.0-or-later
// Moves: a rename within one mount (on a thread where the disk is slow), a link made anew on
// another disk, and otherwise a copy whose source goes after the commit (transfer_stager.cpp).
#include "platform/transfer/transfer_mover.h"

#include "platform/posix/cached_stat.h"
#include "platform/posix/case_rename.h"
#include "platform/posix/file_identity.h"
#include "platform/transfer/followed_names.h"
#include "platform/transfer/group_outcomes.h"
#include "platform/transfer/group_stop.h"
#include "platform/transfer/placement_engine.h"
#include "platform/transfer/transfer_commit.h"
#include "platform/transfer/transfer_pool.h"
#include "platform/transfer/transfer_stager.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace brelk {

namespace {

// A move between file systems of a link: a new link with the same target, made durable, then
// the old one goes (as mv does). Links are small and rare: no group is needed.
Result<std::string> moveLinkAcross(const SourceRef& source, const struct stat& linkInfo,
                                   int folderFd, const std::string& folderPath,
                                   const FileSystemTraits& traits) {
    using R = Result<std::string>;
    std::string target(static_cast<std::size_t>(linkInfo.st_size) + 1, '\0');
    const ssize_t length =
        ::readlinkat(source.at(), source.name.c_str(), target.data(), target.size());
    if (length < 0) {
        return R::failure(failureFromError(errno));
    }
    if (static_cast<std::size_t>(length) >= target.size()) {
        return R::failure(failureOf(FailureKind::SourceChanged));
    }
    target.resize(static_cast<std::size_t>(length));
    const R placed = placeUnderFreeName(
        folderFd, folderPath, source.name, traits, [&](const std::string& candidate) {
            return ::symlinkat(target.c_str(), folderFd, candidate.c_str()) == 0 ? 0 : errno;
        });
    if (!placed) {
        return placed;
    }
    const struct timespec times[2] = {linkInfo.st_atim, linkInfo.st_mtim};
    ::utimensat(folderFd, placed.value().c_str(), times, AT_SYMLINK_NOFOLLOW);
    const std::string path = joinPath(folderPath, placed.value());
    if (::fsync(folderFd) != 0) {
        return R::failure(notDurable(errno, path, FailureStep::SyncingLink));
    }
    struct stat now {};
    if (::fstatat(source.at(), source.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        return R::failure(failureFromError(errno, path, FailureStep::RemovingSource));
    }
    if (changedSince(linkInfo, now)) {
        return R::failure(
            failureOf(FailureKind::SourceReplaced, path, FailureStep::RemovingSource));
    }
    if (::unlinkat(source.at(), source.name.c_str(), 0) != 0) {
        return R::failure(failureFromError(errno, path, FailureStep::RemovingSource));
    }
    return R::success(path);
}

// A move within one mount, the file (or a link itself) renamed under a free name, as
// moveWithinDisk does on the calling thread.
// `stamp`: the file under its new name.
Result<std::string> renameInto(int sourceFolder, const std::string& name, int folderFd,
                               dev_t device, const std::string& folderPath, NamePlacer& placer,
                               const FileSystemTraits& traits, std::optional<FileStamp>& stamp) {
    using R = Result<std::string>;
    const Result<MovedFile> moved = lookUpMoved(sourceFolder, name);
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

// The file renamed in its own folder to another letter case, where the disk takes both for one
// name: checked in the listing afterwards, since some disks take it for nothing to do.
Result<std::string> renamedInPlace(const SourceRef& from, int folderFd, const std::string& name) {
    if (::renameat(from.at(), from.name.c_str(), folderFd, name.c_str()) != 0) {
        return Result<std::string>::failure(failureFromError(errno));
    }
    // A disk that took it for nothing to do still shows the old case: not renamed.
    if (!onlyItsCaseChanges(folderFd, name, from.name)) {
        return Result<std::string>::failure(failureFromError(EEXIST));
    }
    return Result<std::string>::success(name);
}

} // namespace

Result<MovedFile> lookUpMoved(int folder, const std::string& name) {
    using R = Result<MovedFile>;
    MovedFile moved;
    // What the look-up of the name brought is enough to tell a file from a link or a folder.
    if (const int error = cachedStat(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, moved.linkInfo)) {
        return R::failure(failureFromError(error));
    }
    if (S_ISLNK(moved.linkInfo.st_mode)) {
        if (const int error = cachedStat(folder, name.c_str(), 0, moved.fileInfo)) {
            return R::failure(failureFromError(error));
        }
    } else {
        moved.fileInfo = moved.linkInfo;
    }
    if (!S_ISREG(moved.fileInfo.st_mode)) {
        return R::failure(failureOf(FailureKind::NotRegularFile));
    }
    return R::success(moved);
}

bool TransferMover::movesOnThread(const StageRequest& request, std::size_t folder) {
    // Within one mount a rename can't fail with EXDEV: the whole move can go to a thread. A
    // twin to skip is looked for on the calling thread, and a move into the folder that holds
    // the file already is told apart there.
    const KeptFolder& destination = files_.folders[folder].first;
    const KeptFolder* sourceFolder = sources_.identity();
    return sourceFolder != nullptr && sourceFolder->mount != 0 &&
           sourceFolder->mount == destination.mount &&
           sourceFolder->info.st_dev == destination.info.st_dev &&
           !sameFile(sourceFolder->info, destination.info) &&
           request.twins == IdenticalTwins::Write && request.name.empty() && !request.nameLike &&
           !request.followed && pool_.startIfSlow();
}

Status TransferMover::stageMove(const StageRequest& request, std::size_t folder) {
    const Result<SourceRef> ref = locateSource(sources_, request.source);
    if (!ref) {
        return Status::failure(ref.reason());
    }
    SourceRef from = ref.value();
    const KeptFolder& destination = files_.folders[folder].first;
    const KeptFolder* sourceFolder = sources_.identity();
    if (movesOnThread(request, folder)) {
        // Names are given in list order: files still waiting for this folder get theirs first.
        if (files_.waitsFor(folder)) {
            commit_.commit();
        }
        return postMove(request, folder);
    }
    const Result<MovedFile> looked = lookUpMoved(from.at(), from.name);
    if (!looked) {
        return Status::failure(looked.reason());
    }
    const MovedFile& moved = looked.value();
    // Into the folder that holds it already, also reached through another path (a bind mount,
    // a link): it stays, unless asked for another name (a name template) to be renamed there.
    const bool inItsFolder =
        sourceFolder != nullptr && staysInItsFolder(sourceFolder->info, destination.info);
    // A companion keeps its name there only where it is already the one after its photo's.
    const std::optional<std::string> like =
        request.nameLike ? followed_.nameFor(*request.nameLike, from.name) : std::nullopt;
    const bool keeps =
        like ? from.name == *like
             : keepsItsName(from.name, request.name, disks_.of(files_, folder).traits);
    if (inItsFolder && keeps) {
        outcomes_.add(
            {request.source, Result<std::string>::success(request.source), false, {}, request.row});
        return succeeded();
    }
    if (const Status once = refuseSecondMove(request, from, moved.linkInfo); !once) {
        return once;
    }
    bool crossed = moved.linkInfo.st_dev != destination.info.st_dev;
    if (!crossed) {
        const Status onDisk = moveOnDisk(request, folder, from, moved, inItsFolder, crossed);
        if (!crossed) {
            return onDisk;
        }
    }
    if (S_ISLNK(moved.linkInfo.st_mode)) {
        return moveLinkBetweenDisks(request, folder, from, moved);
    }
    return stager_.stageCopy(request, folder);
}

Status TransferMover::moveOnDisk(const StageRequest& request, std::size_t folder, SourceRef& from,
                                 const MovedFile& moved, bool inItsFolder, bool& crossed) {
    // In its own folder the twin found could be the file itself.
    if (request.twins == IdenticalTwins::Skip && S_ISREG(moved.linkInfo.st_mode) && !inItsFolder) {
        const Result<bool> onTwin = stager_.stageMoveOntoTwin(request, folder, from);
        if (!onTwin) {
            return Status::failure(onTwin.reason());
        }
        if (onTwin.value()) {
            return succeeded();
        }
    }
    return moveWithinDisk(request, folder, from, moved, crossed);
}

Status TransferMover::moveLinkBetweenDisks(const StageRequest& request, std::size_t folder,
                                           SourceRef& from, const MovedFile& moved) {
    // A link between disks is made at once, so it too waits for the names before it.
    if (const Status placed = placeEarlierNames(request.source, folder, from); !placed) {
        return placed;
    }
    const Result<std::string> made =
        moveLinkAcross(from, moved.linkInfo, files_.folderFd(folder), request.folderPath,
                       disks_.of(files_, folder).traits);
    if (!made) {
        return Status::failure(made.reason());
    }
    if (request.followed) {
        followed_.given(request.row, splitPath(made.value()).name);
    }
    outcomes_.add({request.source, made, false, {}, request.row});
    return succeeded();
}

Status TransferMover::moveWithinDisk(const StageRequest& request, std::size_t folder,
                                     SourceRef& from, const MovedFile& moved, bool& crossed) {
    if (const Status placed = placeEarlierNames(request.source, folder, from); !placed) {
        return placed;
    }
    const int folderFd = files_.folderFd(folder);
    GroupDisk& disk = disks_.of(files_, folder);
    if (request.observer != nullptr) {
        request.observer->begin(request.source, static_cast<std::uint64_t>(moved.fileInfo.st_size));
    }
    const auto place = [&](const std::string& name) {
        const int error = disk.placer.rename(from.at(), from.name.c_str(), folderFd, name.c_str());
        crossed = error == EXDEV;
        return error;
    };
    const std::string& name = request.name.empty() ? from.name : request.name;
    LiveFolderView live(folderFd, files_.folders[folder].first.info, disk.traits, place);
    // In its own folder in another letter case, where the disk doesn't tell case apart: a
    // plain rename, which can only meet the file itself.
    const KeptFolder* home = sources_.identity();
    const bool caseOnly = home != nullptr &&
                          sameFile(home->info, files_.folders[folder].first.info) &&
                          disk.traits.renamesCase && onlyItsCaseChanges(folderFd, from.name, name);
    // A companion's photo has its name: the names waiting for this folder were given above.
    const std::optional<std::string> like =
        request.nameLike ? followed_.nameFor(*request.nameLike, from.name) : std::nullopt;
    bool likeTaken = false;
    const Result<std::string> placed =
        caseOnly            ? renamedInPlace(from, folderFd, name)
        : request.exactName ? placeUnderExactName(folderFd, request.folderPath, name, place)
        : like              ? giveNameLike(live, request.folderPath, *like, name, likeTaken)
                            : giveFreeName(live, request.folderPath, name);
    if (request.observer != nullptr) {
        request.observer->end();
    }
    if (crossed) {
        return succeeded(); // the caller copies it instead
    }
    if (!placed) {
        return Status::failure(placed.reason());
    }
    keepTimesAfterRename(disk.traits, folderFd, placed.value(), moved.fileInfo);
    if (request.followed) {
        followed_.given(request.row, placed.value());
    }
    TransferGroup::Outcome outcome{
        request.source, Result<std::string>::success(joinPath(request.folderPath, placed.value())),
        false, stampAt(folderFd, placed.value()), request.row};
    outcome.nameLikeTaken = likeTaken;
    outcomes_.addUnconfirmed(files_.device(folder), std::move(outcome));
    return succeeded();
}

Status TransferMover::refuseSecondMove(const StageRequest& request, SourceRef& from,
                                       const struct stat& linkInfo) {
    const std::pair source{linkInfo.st_dev, linkInfo.st_ino};
    const auto first =
        std::find_if(files_.staged.begin(), files_.staged.end(), [&](const StagedFile& staged) {
            return staged.removesSource && staged.sourceId == source;
        });
    if (first == files_.staged.end()) {
        return succeeded();
    }
    // Listed twice, it is moved once: the group so far is committed, and the second row says
    // where the file went (found by its row).
    const std::size_t firstRow = first->row;
    const std::string firstSource = first->source;
    if (const Status again = commitAndLocateAgain(request.source, from); !again) {
        return again;
    }
    const std::optional<Result<std::string>> done = outcomes_.finishedResult(firstRow, firstSource);
    if (done && *done) {
        return Status::failure(failureOf(FailureKind::AlreadyMoved, done->value()));
    }
    return succeeded();
}

Status TransferMover::placeEarlierNames(const std::string& source, std::size_t folder,
                                        SourceRef& from) {
    // Names are given in list order: files staged or on their way for the folder get theirs
    // before this one takes its name there.
    if (files_.waitsFor(folder)) {
        if (const Status again = commitAndLocateAgain(source, from); !again) {
            return again;
        }
    }
    pool_.wait(stop_.whileWaiting());
    return succeeded();
}

Status TransferMover::commitAndLocateAgain(const std::string& source, SourceRef& from) {
    commit_.commit();
    // A commit may open other sources' folders: this one is then opened again.
    const Result<SourceRef> ref = locateSource(sources_, source);
    if (!ref) {
        return Status::failure(ref.reason());
    }
    from = ref.value();
    return succeeded();
}

Status TransferMover::postMove(const StageRequest& request, std::size_t folder) {
    const std::string& source = request.source;
    const std::string& folderPath = request.folderPath;
    const std::size_t row = request.row;
    // A commit may have opened other sources' folders: this one is asked for again.
    const Result<SourceRef> ref = locateSource(sources_, source);
    if (!ref) {
        return Status::failure(ref.reason());
    }
    // The job keeps its own handle: the calling thread moves on to other folders.
    auto from = std::make_shared<FileDescriptor>(::fcntl(ref.value().at(), F_DUPFD_CLOEXEC, 0));
    if (!from->valid()) {
        return Status::failure(failureFromError(errno));
    }
    const std::string name = ref.value().name;
    const int folderFd = files_.folderFd(folder);
    const dev_t device = files_.device(folder);
    GroupDisk& disk = disks_.of(files_, folder);
    pool_.countMove();
    pool_.post(
        placementKey(disks_, files_, folder, name),
        [this, &disk, from, source, name, folderFd, device, folderPath, row] {
            if (stop_.stopped()) {
                outcomes_.add({source,
                               Result<std::string>::failure(failureOf(FailureKind::Cancelled)),
                               false,
                               {},
                               row});
                return;
            }
            std::optional<FileStamp> stamp;
            Result<std::string> moved = renameInto(from->get(), name, folderFd, device, folderPath,
                                                   disk.placer, disk.traits, stamp);
            outcomes_.addUnconfirmed(device, {source, std::move(moved), false, stamp, row});
        },
        stop_.pollStop());
    return succeeded();
}

} // namespace brelk
