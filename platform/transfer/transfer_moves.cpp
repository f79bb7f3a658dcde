// SPDX-License-Identifier: GPL-3.0-or-later
// Moves: a rename within one mount (on a thread where the disk is slow), a link made anew on
// another disk, and otherwise a copy whose source goes after the commit (transfer_copy.cpp).
#include "platform/posix/cached_stat.h"
#include "platform/posix/file_identity.h"
#include "platform/transfer/placement_engine.h"
#include "platform/transfer/transfer_group_parts.h"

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

} // namespace

Result<TransferGroup::MovedFile> lookUpMoved(int folder, const std::string& name) {
    using R = Result<TransferGroup::MovedFile>;
    TransferGroup::MovedFile moved;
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

bool TransferGroup::movesOnThread(const StageRequest& request, std::size_t folder) {
    // Within one mount a rename can't fail with EXDEV: the whole move can go to a thread. A
    // twin to skip is looked for on the calling thread, and a move into the folder that holds
    // the file already is told apart there.
    const KeptFolder& destination = folders_[folder].first;
    const KeptFolder* sourceFolder = sourceFolders_.identity();
    return sourceFolder != nullptr && sourceFolder->mount != 0 &&
           sourceFolder->mount == destination.mount &&
           sourceFolder->info.st_dev == destination.info.st_dev &&
           !sameFile(sourceFolder->info, destination.info) &&
           request.twins == IdenticalTwins::Write && request.name.empty() && !request.nameLike &&
           !request.followed && startThreadsIfSlow();
}

Status TransferGroup::stageMove(const StageRequest& request, std::size_t folder) {
    const Result<SourceRef> ref = locateSource(request.source);
    if (!ref) {
        return Status::failure(ref.reason());
    }
    SourceRef from = ref.value();
    const KeptFolder& destination = folders_[folder].first;
    const KeptFolder* sourceFolder = sourceFolders_.identity();
    if (movesOnThread(request, folder)) {
        // Names are given in list order: files still waiting for this folder get theirs first.
        if (waitsFor(folder)) {
            commit();
        }
        return postMove(request, folder);
    }
    const Result<MovedFile> looked = lookUpMoved(from.at(), from.name);
    if (!looked) {
        return Status::failure(looked.reason());
    }
    const MovedFile& moved = looked.value();
    // Into the folder that holds it already, also reached through another path (a bind mount,
    // a link): it stays.
    if (sourceFolder != nullptr && staysInItsFolder(sourceFolder->info, destination.info)) {
        addOutcome(
            {request.source, Result<std::string>::success(request.source), false, {}, request.row});
        return succeeded();
    }
    if (const Status once = refuseSecondMove(request, from, moved.linkInfo); !once) {
        return once;
    }
    bool crossed = moved.linkInfo.st_dev != destination.info.st_dev;
    if (!crossed) {
        if (request.twins == IdenticalTwins::Skip && S_ISREG(moved.linkInfo.st_mode)) {
            const Result<bool> onTwin = stageMoveOntoTwin(request, folder, from);
            if (!onTwin) {
                return Status::failure(onTwin.reason());
            }
            if (onTwin.value()) {
                return succeeded();
            }
        }
        const Status renamed = moveWithinDisk(request, folder, from, moved, crossed);
        if (!crossed) {
            return renamed;
        }
    }
    if (S_ISLNK(moved.linkInfo.st_mode)) {
        // A link between disks is made at once, so it too waits for the names before it.
        if (const Status placed = placeEarlierNames(request.source, folder, from); !placed) {
            return placed;
        }
        const Result<std::string> made =
            moveLinkAcross(from, moved.linkInfo, folders_[folder].second.get(), request.folderPath,
                           diskOf(folder).traits);
        if (!made) {
            return Status::failure(made.reason());
        }
        if (request.followed) {
            followedNames_.given(request.row, splitPath(made.value()).name);
        }
        addOutcome({request.source, made, false, {}, request.row});
        return succeeded();
    }
    return stageCopy(request, folder);
}

Status TransferGroup::moveWithinDisk(const StageRequest& request, std::size_t folder,
                                     SourceRef& from, const MovedFile& moved, bool& crossed) {
    if (const Status placed = placeEarlierNames(request.source, folder, from); !placed) {
        return placed;
    }
    const int folderFd = folders_[folder].second.get();
    Disk& disk = diskOf(folder);
    if (request.observer != nullptr) {
        request.observer->begin(request.source, static_cast<std::uint64_t>(moved.fileInfo.st_size));
    }
    const auto place = [&](const std::string& name) {
        const int error = disk.placer.rename(from.at(), from.name.c_str(), folderFd, name.c_str());
        crossed = error == EXDEV;
        return error;
    };
    const std::string& name = request.name.empty() ? from.name : request.name;
    LiveFolderView live(folderFd, folders_[folder].first.info, disk.traits, place);
    // A companion's photo has its name: the names waiting for this folder were given above.
    const std::optional<std::string> like =
        request.nameLike ? followedNames_.nameFor(*request.nameLike, from.name) : std::nullopt;
    bool likeTaken = false;
    const Result<std::string> placed =
        request.exactName ? placeUnderExactName(folderFd, request.folderPath, name, place)
        : like            ? giveNameLike(live, request.folderPath, *like, name, likeTaken)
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
        followedNames_.given(request.row, placed.value());
    }
    Outcome outcome{request.source,
                    Result<std::string>::success(joinPath(request.folderPath, placed.value())),
                    false, stampAt(folderFd, placed.value()), request.row};
    outcome.nameLikeTaken = likeTaken;
    addUnconfirmed(folders_[folder].first.info.st_dev, std::move(outcome));
    return succeeded();
}

Status TransferGroup::refuseSecondMove(const StageRequest& request, SourceRef& from,
                                       const struct stat& linkInfo) {
    const std::pair source{linkInfo.st_dev, linkInfo.st_ino};
    const auto first = std::find_if(staged_.begin(), staged_.end(), [&](const Staged& staged) {
        return staged.removesSource && staged.sourceId == source;
    });
    if (first == staged_.end()) {
        return succeeded();
    }
    // Listed twice, it is moved once: the group so far is committed, and the second row says
    // where the file went.
    const std::string firstSource = first->source;
    if (const Status again = commitAndLocateAgain(request.source, from); !again) {
        return again;
    }
    const std::lock_guard lock(finishedMutex_);
    const auto done = std::find_if(finished_.rbegin(), finished_.rend(),
                                   [&](const Outcome& o) { return o.source == firstSource; });
    if (done != finished_.rend() && done->result) {
        return Status::failure(failureOf(FailureKind::AlreadyMoved, done->result.value()));
    }
    return succeeded();
}

Status TransferGroup::placeEarlierNames(const std::string& source, std::size_t folder,
                                        SourceRef& from) {
    // Names are given in list order: files staged or on their way for the folder get theirs
    // before this one takes its name there.
    if (waitsFor(folder)) {
        if (const Status again = commitAndLocateAgain(source, from); !again) {
            return again;
        }
    }
    waitForJobs();
    return succeeded();
}

Status TransferGroup::commitAndLocateAgain(const std::string& source, SourceRef& from) {
    commit();
    // A commit may open other sources' folders: this one is then opened again.
    const Result<SourceRef> ref = locateSource(source);
    if (!ref) {
        return Status::failure(ref.reason());
    }
    from = ref.value();
    return succeeded();
}

} // namespace brelk
