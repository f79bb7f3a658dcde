// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/group_files.h"

#include "core/collision_name.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/kept_folder.h"
#include "platform/posix/open_file_limit.h"
#include "platform/transfer/name_placement.h"
#include "platform/transfer/transfer_pool.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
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
    // A folder renamed or removed is the cause the user can act on.
    if (why.error != 0 && why.kind != FailureKind::Cancelled && why.step == FailureStep::None) {
        if (std::optional<Failure> gone = folderGoneFailure(why.error, folderFd, folderPath)) {
            return std::move(*gone);
        }
    }
    return why;
}

std::size_t keptGroupFolders() {
    return std::min(kKeptGroupFolders, std::max<std::size_t>(1, openFileBudget() / 4));
}

Result<SourceRef> locateSource(SourceFolders& folders, const std::string& path) {
    const PathParts parts = splitPath(path);
    const Result<int> folder = folders.open(parts.folder);
    if (!folder) {
        return Result<SourceRef>::failure(folder.reason());
    }
    return Result<SourceRef>::success(SourceRef{folder.value(), parts.name});
}

std::map<dev_t, int> syncFileSystems(const std::map<dev_t, int>& folders) {
    std::map<dev_t, int> synced;
    for (const auto& [device, fd] : folders) {
        synced[device] = ::syncfs(fd) == 0 ? 0 : errno;
    }
    return synced;
}

Result<std::size_t> GroupFiles::folderIndex(const KeptFolder& folder) {
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (sameFile(folders[i].first.info, folder.info)) {
            return Result<std::size_t>::success(i);
        }
    }
    FileDescriptor kept(::fcntl(folder.fd, F_DUPFD_CLOEXEC, 0));
    if (!kept.valid()) {
        return Result<std::size_t>::failure(failureFromError(errno));
    }
    KeptFolder identity = folder;
    identity.fd = kept.get();
    folders.emplace_back(identity, std::move(kept));
    return Result<std::size_t>::success(folders.size() - 1);
}

bool GroupFiles::waitsFor(std::size_t folder) const {
    return std::any_of(staged.begin(), staged.end(),
                       [&](const StagedFile& file) { return file.folder == folder; });
}

void GroupFiles::followMovedFolders() {
    // One look-up per folder and commit: a folder renamed away while files waited for it holds
    // them there, so they are reported where they are. A removed folder keeps its path: its
    // files fail, naming it.
    std::map<std::size_t, std::string> now;
    for (StagedFile& file : staged) {
        auto [found, added] = now.try_emplace(file.folder, file.folderPath);
        if (added) {
            const auto& [identity, fd] = folders[file.folder];
            if (!folderIsAt(identity, file.folderPath)) {
                const std::string moved = folderPathNow(fd.get());
                found->second = moved.empty() ? file.folderPath : moved;
            }
        }
        file.folderPath = found->second;
    }
}

std::map<dev_t, int> GroupFiles::foldersToSync() const {
    // A folder of each file system a staged file is on.
    std::map<dev_t, int> toSync;
    for (const StagedFile& file : staged) {
        if (file.holds != StagedFile::Holds::Failed) {
            const auto& [identity, fd] = folders[file.folder];
            toSync.try_emplace(identity.info.st_dev, fd.get());
        }
    }
    return toSync;
}

void GroupFiles::discard(TransferPool& pool) {
    // The copies' descriptors are closed on a thread where one runs: a thousand closes a group
    // are the calling thread's time otherwise. Only while a second group's worth of descriptors
    // fits the budget, since the next group opens its own meanwhile.
    const bool closeOnThread = pool.running() && openFileBudget() >= 2 * kGroupFiles;
    auto closing = std::make_shared<std::vector<FileDescriptor>>();
    for (StagedFile& file : staged) {
        if (closeOnThread && file.data.valid()) {
            closing->push_back(std::move(file.data));
        }
        if (!file.temporary.empty()) {
            struct stat now {};
            const int folder = folderFd(file.folder);
            // Only our own temporary is removed, never a file put in its place.
            if (::fstatat(folder, file.temporary.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFile(now, file.written)) {
                ::unlinkat(folder, file.temporary.c_str(), 0);
            }
        }
    }
    staged.clear();
    stagedBytes = 0;
    if (!closing->empty()) {
        pool.post("close", [closing] { closing->clear(); });
    }
}

void GroupFiles::swap(GroupFiles& other) noexcept {
    // A deque's swap moves none of its elements: data on its way on the threads lands in place.
    std::swap(staged, other.staged);
    std::swap(folders, other.folders);
    std::swap(pathFolders, other.pathFolders);
    std::swap(stagedBytes, other.stagedBytes);
}

GroupDisk& GroupDisks::of(const GroupFiles& files, std::size_t folder) {
    const auto& [identity, fd] = files.folders[folder];
    const auto [it, added] = byDevice.try_emplace(identity.info.st_dev);
    if (added) {
        it->second.traits = fileSystemTraits(fd.get());
        it->second.folder.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
        it->second.unnamedTemporaries = holdsUnnamedTemporaries(fd.get());
    }
    return it->second;
}

bool GroupDisks::namedTemporaries() const {
    return std::any_of(byDevice.begin(), byDevice.end(),
                       [](const auto& disk) { return !disk.second.unnamedTemporaries; });
}

std::string placementKey(GroupDisks& disks, const GroupFiles& files, std::size_t folder,
                         const std::string& name) {
    // A FAT disk also answers to a long name's 8.3 alias ("IMG_20~1.JPG" for
    // "IMG_20260101_1.jpg"), which no family of names foresees; and there (FAT, exFAT through
    // FUSE: no RENAME_NOREPLACE, no links) a name is an O_EXCL reservation that the rename then
    // replaces, so a process killed between the two leaves an empty file under that name.
    // Every name on such a disk waits for the one before: a kill leaves at most one.
    if (disks.of(files, folder).traits.windowsNames) {
        return "disk " + std::to_string(files.device(folder));
    }
    return std::to_string(folder) + '/' + collisionFamily(name);
}

} // namespace brelk
