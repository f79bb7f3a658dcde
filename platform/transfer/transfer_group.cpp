// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/transfer_group.h"

#include "platform/posix/file_identity.h"
#include "platform/posix/kept_folder.h"
#include "platform/posix/open_file_limit.h"
#include "platform/transfer/serviced_wait.h"
#include "platform/transfer/transfer_group_parts.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace brelk {

PathParts splitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return (!folder.empty() && folder.back() == '/') ? folder + name : folder + "/" + name;
}

void keepTimesAfterRename(const FileSystemTraits& traits, int folderFd, const std::string& name,
                          const struct stat& info) {
    if (traits.windowsNames) {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

Failure whenFolderRemoved(Failure why, int folderFd, const std::string& folderPath) {
    // A disk may answer a call in a removed folder with another errno than ENOENT (ext4 gave
    // EPERM for a temporary made there); the removed folder is the cause the user can act on.
    if (why.error != 0 && why.kind != FailureKind::Cancelled && why.step == FailureStep::None &&
        folderRemoved(folderFd)) {
        return failureFromError(ENOENT, folderPath, FailureStep::PlacingInFolder);
    }
    return why;
}

TransferGroup::TransferGroup() {
    // A group holds up to a thousand temporaries open, with threads running.
    reserveDescriptorTable();
}

TransferGroup::~TransferGroup() {
    // Files committed by commitSoon() get their names; those staged since are discarded. Only
    // copies wait so, which the callbacks are not for: whoever set them may be gone already.
    namesGiven_ = nullptr;
    whileWaiting_ = nullptr;
    stopAsked_ = nullptr;
    finishPending();
    if (jobs_) {
        flushData();
        jobs_->wait();
    }
    discard();
}

std::function<void()> TransferGroup::whileWaiting() {
    if (!whileWaiting_ && !stopAsked_) {
        return {};
    }
    return [this] {
        if (whileWaiting_) {
            whileWaiting_();
        }
        stopping();
    };
}

std::function<void()> TransferGroup::pollStop() {
    if (!stopAsked_) {
        return {};
    }
    return [this] { stopping(); };
}

bool TransferGroup::stopping() {
    if (stopping_ || !stopAsked_ || !stopAsked_()) {
        return stopping_;
    }
    // The files staged before the stop are still done while that takes no longer than a person
    // waits for a button: on a local disk, all of them.
    const auto now = std::chrono::steady_clock::now();
    if (!stopSeen_) {
        stopSeen_ = now;
    }
    if (!syncing_ && now - *stopSeen_ >= stopGrace_) {
        stopping_ = true;
    }
    return stopping_;
}

std::map<dev_t, int> TransferGroup::awaitSync(std::future<std::map<dev_t, int>>& synced) {
    const auto start = std::chrono::steady_clock::now();
    syncing_ = true;
    std::map<dev_t, int> result = awaitServiced(synced, whileWaiting());
    syncing_ = false;
    if (stopSeen_) {
        const auto now = std::chrono::steady_clock::now();
        *stopSeen_ += now - std::max(start, *stopSeen_);
    }
    return result;
}

void TransferGroup::leaveUnnamed() {
    for (const Staged& staged : staged_) {
        if (staged.holds != Staged::Holds::Failed) {
            addOutcome({staged.source,
                        Result<std::string>::failure(failureOf(FailureKind::Cancelled)),
                        false,
                        {},
                        staged.row});
        }
    }
    discard();
}

void TransferGroup::addOutcome(Outcome outcome) {
    const std::lock_guard lock(finishedMutex_);
    finished_.push_back(std::move(outcome));
}

std::vector<TransferGroup::Outcome> TransferGroup::takeFinished() {
    const std::lock_guard lock(finishedMutex_);
    return std::exchange(finished_, {});
}

void TransferGroup::discard() {
    // The copies' descriptors are closed on a thread where one runs: a thousand closes a group
    // are the calling thread's time otherwise. Only while a second group's worth of descriptors
    // fits the budget, since the next group opens its own meanwhile.
    const bool closeOnThread = jobs_ && openFileBudget() >= 2 * kGroupFiles;
    auto closing = std::make_shared<std::vector<FileDescriptor>>();
    for (Staged& staged : staged_) {
        if (closeOnThread && staged.data.valid()) {
            closing->push_back(std::move(staged.data));
        }
        if (!staged.temporary.empty()) {
            struct stat now {};
            const int folder = folders_[staged.folder].second.get();
            // Only our own temporary is removed, never a file put in its place.
            if (::fstatat(folder, staged.temporary.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFile(now, staged.written)) {
                ::unlinkat(folder, staged.temporary.c_str(), 0);
            }
        }
    }
    staged_.clear();
    stagedBytes_ = 0;
    if (!closing->empty()) {
        jobs_->post("close", [closing] { closing->clear(); });
    }
}

Result<SourceRef> TransferGroup::locateSource(const std::string& path) {
    const PathParts parts = splitPath(path);
    const Result<int> folder = sourceFolders_.open(parts.folder);
    if (!folder) {
        return Result<SourceRef>::failure(folder.reason());
    }
    return Result<SourceRef>::success(SourceRef{folder.value(), parts.name});
}

TransferGroup::Disk& TransferGroup::diskOf(std::size_t folder) {
    const auto& [identity, fd] = folders_[folder];
    const auto [it, added] = disks_.try_emplace(identity.info.st_dev);
    if (added) {
        it->second.traits = fileSystemTraits(fd.get());
        it->second.folder.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
        it->second.unnamedTemporaries = holdsUnnamedTemporaries(fd.get());
    }
    return it->second;
}

Result<std::size_t> TransferGroup::folderIndex(const KeptFolder& folder) {
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        if (sameFile(folders_[i].first.info, folder.info)) {
            return Result<std::size_t>::success(i);
        }
    }
    FileDescriptor kept(::fcntl(folder.fd, F_DUPFD_CLOEXEC, 0));
    if (!kept.valid()) {
        return Result<std::size_t>::failure(failureFromError(errno));
    }
    KeptFolder identity = folder;
    identity.fd = kept.get();
    folders_.emplace_back(identity, std::move(kept));
    return Result<std::size_t>::success(folders_.size() - 1);
}

bool TransferGroup::waitsFor(std::size_t folder) const {
    return std::any_of(staged_.begin(), staged_.end(),
                       [&](const Staged& staged) { return staged.folder == folder; });
}

std::size_t keptGroupFolders() {
    return std::min(kKeptGroupFolders, std::max<std::size_t>(1, openFileBudget() / 4));
}

bool TransferGroup::due() const {
    // Unnamed temporaries live as open descriptors until their commit, and so do the folders
    // they go to: under a low limit, a group spread over many day folders holds both.
    const std::size_t held = staged_.size() + posted_;
    // Where the group that waits for its sync holds named temporaries, each group is half of
    // one: a kill leaves those of both, and the promise is of one group at most.
    const std::size_t files = overlapsNamedTemporaries() ? kGroupFiles / 2 : kGroupFiles;
    return held >= std::min(files, openFileBudget()) ||
           held + folders_.size() >= openFileBudget() || stagedBytes_ >= kGroupBytes;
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
    // The pending group's names come first: a file that could take one of them waits for them.
    if (pending_ && (!passesPending(request) || pendingSynced())) {
        finishPending();
    }
    // No staged file refers to them any more; kept until there are many, since a move within
    // a disk stages nothing and would open its folder again for every row.
    if (staged_.empty() && posted_ == 0 && folders_.size() >= keptGroupFolders()) {
        folders_.clear();
        pathFolders_.clear();
    }
    const Result<std::size_t> index = folderIndex(kept);
    if (!index) {
        return Status::failure(index.reason());
    }
    // Another folder under a path files wait for (the first renamed away, a new one made): the
    // names are ordered by folder, yet on a disk that names files by their paths (a NAS, FUSE)
    // both folders may be one there. The files waiting get their names first, so that names
    // still come in list order; this happens once per replaced folder.
    const auto [known, added] = pathFolders_.try_emplace(request.folderPath, index.value());
    if (!added && known->second != index.value()) {
        known->second = index.value();
        if (!empty()) {
            commit();
        }
    }
    if (request.followed) {
        const std::string own = splitPath(request.source).name;
        followedNames_.expect(request.row, own, request.name.empty() ? own : request.name);
    }
    const auto start = std::chrono::steady_clock::now();
    Status staged = request.mode == TransferMode::Copy ? stageCopy(request, index.value())
                                                       : stageMove(request, index.value());
    timeStage(std::chrono::steady_clock::now() - start);
    if (!staged) {
        return Status::failure(whenFolderRemoved(
            staged.reason(), folders_[index.value()].second.get(), request.folderPath));
    }
    return staged;
}

void TransferGroup::followMovedFolders() {
    // One look-up per folder and commit: a folder renamed away while files waited for it holds
    // them there, so they are reported where they are. A removed folder keeps its path: its
    // files fail, naming it.
    std::map<std::size_t, std::string> now;
    for (Staged& staged : staged_) {
        auto [found, added] = now.try_emplace(staged.folder, staged.folderPath);
        if (added) {
            const auto& [identity, fd] = folders_[staged.folder];
            if (!folderIsAt(identity, staged.folderPath)) {
                const std::string moved = folderPathNow(fd.get());
                found->second = moved.empty() ? staged.folderPath : moved;
            }
        }
        staged.folderPath = found->second;
    }
}

} // namespace brelk
