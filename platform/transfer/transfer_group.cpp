#include "platform/transfer/transfer_group.h"

#include "core/collision_name.h"
#include "core/windows_names.h"
#include "platform/posix/cached_stat.h"
#include "platform/transfer/copy_file_data.h"
#include "platform/transfer/file_metadata.h"
#include "platform/transfer/identical_twin.h"
#include "platform/transfer/transfer_reason.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace brelk {

namespace {

// A thousand small files or half a gigabyte: a sync per group costs little next to its files,
// and a crash loses no more than one group's work (never a file).
constexpr std::size_t kGroupFiles = 1000;
constexpr std::uint64_t kGroupBytes = 512u << 20;

// Threads for a slow disk: enough that a NAS's round trips overlap, a bounded queue, and files
// small enough that their data is written on a thread (a large one is copied on the calling
// thread, which shows its progress). A local file takes well under the threshold; on a disk
// with a millisecond per call, several.
constexpr std::size_t kThreads = 16;
constexpr std::size_t kQueuedJobs = 64;
constexpr std::uint64_t kThreadedFileBytes = 4u << 20;
constexpr auto kSlowFile = std::chrono::milliseconds(2);
constexpr std::size_t kTimedFiles = 8;

struct PathParts {
    std::string folder;
    std::string name;
};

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

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file changed since `before`: its data (size, mtime) or anything about it (ctime:
// an edit whose tool puts the mtime back still moves the ctime).
bool changedSince(const struct stat& before, const struct stat& after) {
    return !sameFile(before, after) || before.st_size != after.st_size ||
           before.st_mtim.tv_sec != after.st_mtim.tv_sec ||
           before.st_mtim.tv_nsec != after.st_mtim.tv_nsec ||
           before.st_ctim.tv_sec != after.st_ctim.tv_sec ||
           before.st_ctim.tv_nsec != after.st_ctim.tv_nsec;
}

// How many files a group may hold open: unnamed temporaries live as open descriptors until
// their commit. The soft limit is raised to the hard one first, as a program handling many
// files may.
std::size_t descriptorBudget() {
    static const std::size_t budget = [] {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return std::size_t{256};
        }
        if (limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
            ::setrlimit(RLIMIT_NOFILE, &limit);
            ::getrlimit(RLIMIT_NOFILE, &limit);
        }
        // Room for the program's own descriptors, the folders and the source being read.
        return limit.rlim_cur > 512 ? static_cast<std::size_t>(limit.rlim_cur - 256)
                                    : std::size_t{64};
    }();
    return budget;
}

struct OpenedSource {
    FileDescriptor fd;
    struct stat info;
};

Result<OpenedSource> openSource(const SourceRef& source, bool followLink) {
    using R = Result<OpenedSource>;
    // A bare handle first, which opens nothing (a device, a FIFO) and shows what the name
    // holds; the file itself is then opened through the handle, so it is surely the file
    // checked. Its attributes are those the look-up and the open brought: on a NAS the source
    // costs two round trips where a stat, an open and a check of both took five.
    const FileDescriptor handle(::openat(source.at(), source.name.c_str(),
                                         O_PATH | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
    if (!handle.valid()) {
        return R::failure(reasonForError(errno));
    }
    OpenedSource opened{FileDescriptor(), {}};
    if (const int error = cachedStat(handle.get(), "", AT_EMPTY_PATH, opened.info)) {
        return R::failure(reasonForError(error));
    }
    if (!S_ISREG(opened.info.st_mode)) {
        return R::failure(uiText(kReasonNotRegularFile));
    }
    const std::string reopen = "/proc/self/fd/" + std::to_string(handle.get());
    opened.fd.reset(::open(reopen.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!opened.fd.valid()) {
        return R::failure(reasonForError(errno));
    }
    // After the open: an NFS client checks the attributes at open.
    if (const int error = cachedStat(opened.fd.get(), "", AT_EMPTY_PATH, opened.info)) {
        return R::failure(reasonForError(error));
    }
    return R::success(std::move(opened));
}

std::string randomTemporaryName() {
    thread_local std::mt19937 random{std::random_device{}()};
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string name = ".brelk-";
    for (int i = 0; i < 6; ++i) {
        name += kLetters[pick(random)];
    }
    return name + ".part";
}

// FAT through FUSE stamps a file with the current time when it is renamed: there the times are
// given again under the final name.
void keepTimesAfterRename(const FileSystemTraits& traits, int folderFd, const std::string& name,
                          const struct stat& info) {
    if (traits.windowsNames) {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

std::string notRemovedPrefix(const std::string& copyPath) {
    return uiText(
        BRELK_TR("brelk::Transfer", "Файл скопирован в «%1», но исходный файл не удалён: "),
        {copyPath});
}

} // namespace

// What the group knows of one destination file system.
struct TransferGroup::Disk {
    FileSystemTraits traits;
    NamePlacer placer;
    std::atomic<bool> unnamedTemporaries = true; // O_TMPFILE works until the disk says otherwise
};

// One file between stage() and the end of its commit.
struct TransferGroup::Staged {
    std::string source;
    std::size_t folder = 0; // index into folders_
    std::string folderPath;
    std::string name;          // the name it should get
    bool move = false;         // a move between file systems: the source goes after the commit
    FileDescriptor data;       // an unnamed temporary; closed once a named one is written
    std::string temporary;     // the named temporary, empty for an unnamed one
    struct stat written {};    // the temporary's identity
    struct stat sourceInfo {}; // the source as copied
    std::string finalName;
    bool twin = false;   // an identical twin stands at finalName: only the source is to go
    bool failed = false; // its data could not be written on a thread: reported, nothing left
};

TransferGroup::TransferGroup() = default;

TransferGroup::~TransferGroup() {
    if (jobs_) {
        jobs_->wait();
    }
    discard();
}

void TransferGroup::finish(Outcome outcome) {
    const std::lock_guard lock(finishedMutex_);
    finished_.push_back(std::move(outcome));
}

bool TransferGroup::threaded() {
    if (!jobs_ && !hook_ &&
        (threadUse_ == Threads::Always ||
         (threadUse_ == Threads::WhenSlow && timedFiles_ >= kTimedFiles &&
          timed_ >= kSlowFile * kTimedFiles))) {
        jobs_ = std::make_unique<KeyedJobs>(kThreads, kQueuedJobs);
    }
    return jobs_ != nullptr;
}

void TransferGroup::timeStage(std::chrono::steady_clock::duration took) {
    if (jobs_ || threadUse_ != Threads::WhenSlow) {
        return;
    }
    // A fresh count every few files: a sort may reach a slow disk only later.
    if (timedFiles_ >= kTimedFiles) {
        timedFiles_ = 0;
        timed_ = {};
    }
    ++timedFiles_;
    timed_ += took;
}

std::string TransferGroup::placementKey(std::size_t folder, const std::string& name) {
    // A FAT disk also answers to a long name's 8.3 alias ("IMG_20~1.JPG" for
    // "IMG_20260101_1.jpg"), which no family of names foresees: there every name in a folder
    // waits for the one before.
    if (diskOf(folder).traits.windowsNames) {
        return std::to_string(folder);
    }
    return std::to_string(folder) + '/' + collisionFamily(name);
}
void TransferGroup::discard() {
    for (Staged& staged : staged_) {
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
}

Result<SourceRef> TransferGroup::referTo(const std::string& path) {
    const PathParts parts = splitPath(path);
    const Result<int> folder = sourceFolders_.open(parts.folder);
    if (!folder) {
        return Result<SourceRef>::failure(folder.reason());
    }
    return Result<SourceRef>::success(SourceRef{folder.value(), parts.name});
}

bool TransferGroup::stageIfTwin(Staged& staged, int source) {
    const int folderFd = folders_[staged.folder].second.get();
    const std::string name =
        diskOf(staged.folder).traits.windowsNames ? windowsSafeName(staged.name) : staged.name;
    std::optional<Twin> twin = findIdenticalTwin(folderFd, name, source, staged.sourceInfo.st_size);
    if (!twin) {
        return false;
    }
    if (!staged.move) {
        finish({staged.source,
                Result<std::string>::success(joinPath(staged.folderPath, twin->name)), true});
        return true;
    }
    // The source goes at the commit, once the twin is surely on disk.
    staged.twin = true;
    staged.finalName = std::move(twin->name);
    staged.written = twin->info;
    staged_.push_back(std::move(staged));
    return true;
}

TransferGroup::Disk& TransferGroup::diskOf(std::size_t folder) {
    const auto& [identity, fd] = folders_[folder];
    const auto [it, added] = disks_.try_emplace(identity.info.st_dev);
    if (added) {
        it->second.traits = fileSystemTraits(fd.get());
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
        return Result<std::size_t>::failure(reasonForError(errno));
    }
    KeptFolder identity = folder;
    identity.fd = kept.get();
    folders_.emplace_back(identity, std::move(kept));
    return Result<std::size_t>::success(folders_.size() - 1);
}

bool TransferGroup::due() const {
    return staged_.size() + posted_ >= std::min(kGroupFiles, descriptorBudget()) ||
           stagedBytes_ >= kGroupBytes;
}

Status TransferGroup::stage(const std::string& source, int folderFd, const std::string& folderPath,
                            TransferMode mode, TransferObserver* observer, bool skipIdentical) {
    KeptFolder folder;
    folder.fd = folderFd;
    if (const int error = identifyFolder(folder)) {
        return Status::failure(reasonForError(error));
    }
    return stage(source, folder, folderPath, mode, observer, skipIdentical);
}

Status TransferGroup::stage(const std::string& source, const KeptFolder& kept,
                            const std::string& folderPath, TransferMode mode,
                            TransferObserver* observer, bool skipIdentical) {
    if (source.empty()) {
        return Status::failure(uiText(BRELK_TR("brelk::Transfer", "Не указан файл")));
    }
    if (staged_.empty() && posted_ == 0) {
        folders_.clear(); // no staged file refers to them any more
    }
    const Result<std::size_t> index = folderIndex(kept);
    if (!index) {
        return Status::failure(index.reason());
    }
    const std::size_t folder = index.value();
    const auto start = std::chrono::steady_clock::now();
    Status staged = mode == TransferMode::Copy
                        ? stageCopy(source, folder, folderPath, mode, observer, skipIdentical)
                        : stageMove(source, folder, folderPath, observer, skipIdentical);
    timeStage(std::chrono::steady_clock::now() - start);
    return staged;
}

Status TransferGroup::stageCopy(const std::string& source, std::size_t folder,
                                const std::string& folderPath, TransferMode mode,
                                TransferObserver* observer, bool skipIdentical) {
    // A copy follows a link to its file's content; a move takes the file it moves.
    const bool move = mode == TransferMode::Move;
    const Result<SourceRef> ref = referTo(source);
    if (!ref) {
        return Status::failure(ref.reason());
    }
    Result<OpenedSource> opened = openSource(ref.value(), !move);
    if (!opened) {
        return Status::failure(opened.reason());
    }
    const struct stat& info = opened.value().info;
    const int folderFd = folders_[folder].second.get();
    Disk& disk = diskOf(folder);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > disk.traits.maxFileSize) {
        return Status::failure(uiText(kReasonTooBigForFat));
    }

    Staged staged;
    staged.source = source;
    staged.folder = folder;
    staged.folderPath = folderPath;
    staged.name = splitPath(source).name;
    staged.move = move;
    staged.sourceInfo = info;
    if (skipIdentical && stageIfTwin(staged, opened.value().fd.get())) {
        return succeeded();
    }
    // Whether the source's disk keeps modes: looked up once per disk, beside the destinations.
    const auto [known, added] = sourceModes_.try_emplace(info.st_dev, true);
    if (added) {
        known->second = fileSystemTraits(opened.value().fd.get()).keepsModes;
    }
    const bool keepsModes = known->second;
    if (size <= kThreadedFileBytes && threaded()) {
        // The progress window still offers to cancel the file; its data goes on a thread.
        if (observer != nullptr) {
            observer->begin(source, size);
            const bool go = observer->progress(size, size);
            observer->end();
            if (!go) {
                return Status::failure(uiText(kReasonCancelled));
            }
        }
        stagedBytes_ += size;
        staged_.push_back(std::move(staged));
        Staged& queued = staged_.back();
        auto from = std::make_shared<FileDescriptor>(std::move(opened.value().fd));
        // Data lands under a temporary name: it can't meet another file's, so any thread will do.
        jobs_->post("data " + std::to_string(staged_.size()),
                    [this, &queued, &disk, from, folderFd, keepsModes] {
                        const Status written =
                            writeData(queued, from->get(), folderFd, disk, keepsModes, nullptr);
                        if (!written) {
                            queued.failed = true;
                            finish({queued.source, Result<std::string>::failure(written.reason())});
                        }
                    });
        return succeeded();
    }
    const Status written =
        writeData(staged, opened.value().fd.get(), folderFd, disk, keepsModes, observer);
    if (!written) {
        return written;
    }
    stagedBytes_ += size;
    staged_.push_back(std::move(staged));
    return succeeded();
}

Status TransferGroup::writeData(Staged& staged, int from, int folderFd, Disk& disk, bool keepsModes,
                                TransferObserver* observer) {
    const struct stat& info = staged.sourceInfo;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Until it is staged, a named temporary is removed on every way out.
    struct TemporaryGuard {
        Staged& staged;
        int folder;
        bool done = false;
        ~TemporaryGuard() {
            if (!done) {
                if (!staged.temporary.empty()) {
                    ::unlinkat(folder, staged.temporary.c_str(), 0);
                    staged.temporary.clear();
                }
                staged.data.reset();
            }
        }
    } guard{staged, folderFd};

    if (disk.unnamedTemporaries) {
        staged.data.reset(::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (!staged.data.valid()) {
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
                return Status::failure(reasonForError(errno));
            }
            disk.unnamedTemporaries = false;
        }
    }
    for (int attempt = 0; !staged.data.valid() && attempt < 100; ++attempt) {
        std::string name = randomTemporaryName();
        staged.data.reset(::openat(folderFd, name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (staged.data.valid()) {
            staged.temporary = std::move(name);
        } else if (errno != EEXIST) {
            return Status::failure(reasonForError(errno));
        }
    }
    if (!staged.data.valid()) {
        return Status::failure(reasonForError(EEXIST));
    }
    // The temporary's identity guards a name others can reach, and a move's removed source; an
    // unnamed copy needs neither.
    if (staged.move || !staged.temporary.empty()) {
        if (const int error = cachedStat(staged.data.get(), "", AT_EMPTY_PATH, staged.written)) {
            return Status::failure(reasonForError(error));
        }
    }

    const int to = staged.data.get();
    if (observer != nullptr) {
        observer->begin(staged.source, size);
    }
    const bool mayHaveHoles = static_cast<std::uint64_t>(info.st_blocks) * 512 < size;
    const Status copied = copyFileData(from, to, size, observer, mayHaveHoles);
    if (observer != nullptr) {
        observer->end();
    }
    if (!copied) {
        return copied;
    }
    struct stat after {};
    if (::fstat(from, &after) != 0) {
        return Status::failure(reasonForError(errno));
    }
    if (changedSince(info, after)) {
        return Status::failure(uiText(kReasonSourceChanged));
    }
    FileSystemTraits sourceTraits;
    sourceTraits.keepsModes = keepsModes;
    if (staged.move) {
        keepMoveMetadata(from, info, sourceTraits, to);
    } else {
        keepCopyMetadata(from, info, sourceTraits, to);
    }
    if (!staged.temporary.empty()) {
        if (const int error = staged.data.closeChecked()) {
            return Status::failure(reasonForError(error));
        }
    }
    hook(TransferStep::DataWritten, staged.temporary);
    guard.done = true;
    return succeeded();
}

namespace {

// A move between file systems of a link: a new link with the same target, made durable, then
// the old one goes (as mv does). Links are small and rare: no group is needed.
Result<std::string> moveLinkAcross(const SourceRef& source, const struct stat& linkInfo,
                                   int folderFd, const std::string& folderPath,
                                   const std::string& name, const FileSystemTraits& traits) {
    using R = Result<std::string>;
    std::string target(static_cast<std::size_t>(linkInfo.st_size) + 1, '\0');
    const ssize_t length =
        ::readlinkat(source.at(), source.name.c_str(), target.data(), target.size());
    if (length < 0) {
        return R::failure(reasonForError(errno));
    }
    if (static_cast<std::size_t>(length) >= target.size()) {
        return R::failure(uiText(kReasonSourceChanged));
    }
    target.resize(static_cast<std::size_t>(length));
    const R placed = placeUnderFreeName(folderFd, name, traits, [&](const std::string& candidate) {
        return ::symlinkat(target.c_str(), folderFd, candidate.c_str()) == 0 ? 0 : errno;
    });
    if (!placed) {
        return placed;
    }
    const struct timespec times[2] = {linkInfo.st_atim, linkInfo.st_mtim};
    ::utimensat(folderFd, placed.value().c_str(), times, AT_SYMLINK_NOFOLLOW);
    const std::string path = joinPath(folderPath, placed.value());
    if (::fsync(folderFd) != 0) {
        return R::failure(
            uiText(BRELK_TR("brelk::Transfer", "Ссылка «%1» не сохранена на диске надёжно: %2"),
                   {path, reasonForError(errno)}));
    }
    struct stat now {};
    if (::fstatat(source.at(), source.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        return R::failure(notRemovedPrefix(path) + reasonForError(errno));
    }
    if (changedSince(linkInfo, now)) {
        return R::failure(notRemovedPrefix(path) +
                          uiText(BRELK_TR("brelk::Transfer", "на его месте теперь другой файл")));
    }
    if (::unlinkat(source.at(), source.name.c_str(), 0) != 0) {
        return R::failure(notRemovedPrefix(path) + reasonForError(errno));
    }
    return R::success(path);
}

// A move within one mount, the file (or a link itself) renamed under a free name, as stageMove
// does on the calling thread.
Result<std::string> renameInto(int sourceFolder, const std::string& name, int folderFd,
                               dev_t device, const std::string& folderPath, NamePlacer& placer,
                               const FileSystemTraits& traits) {
    using R = Result<std::string>;
    struct stat linkInfo {};
    struct stat fileInfo {};
    // What the look-up of the name brought is enough to tell a file from a link or a folder.
    if (const int error = cachedStat(sourceFolder, name.c_str(), AT_SYMLINK_NOFOLLOW, linkInfo)) {
        return R::failure(reasonForError(error));
    }
    if (S_ISLNK(linkInfo.st_mode)) {
        if (const int error = cachedStat(sourceFolder, name.c_str(), 0, fileInfo)) {
            return R::failure(reasonForError(error));
        }
    } else {
        fileInfo = linkInfo;
    }
    if (!S_ISREG(fileInfo.st_mode)) {
        return R::failure(uiText(kReasonNotRegularFile));
    }
    // Only a file mounted over its own name is on another disk here; rename would refuse it.
    if (linkInfo.st_dev != device) {
        return R::failure(reasonForError(EXDEV));
    }
    R placed = placeUnderFreeName(folderFd, name, traits, [&](const std::string& candidate) {
        return placer.rename(sourceFolder, name.c_str(), folderFd, candidate.c_str());
    });
    if (placed) {
        keepTimesAfterRename(traits, folderFd, placed.value(), fileInfo);
        placed.value() = joinPath(folderPath, placed.value());
    }
    return placed;
}

} // namespace

Status TransferGroup::postMove(const std::string& source, std::size_t folder,
                               const std::string& folderPath) {
    // A commit may have opened other sources' folders: this one is asked for again.
    const Result<SourceRef> ref = referTo(source);
    if (!ref) {
        return Status::failure(ref.reason());
    }
    // The job keeps its own handle: the calling thread moves on to other folders.
    auto from = std::make_shared<FileDescriptor>(::fcntl(ref.value().at(), F_DUPFD_CLOEXEC, 0));
    if (!from->valid()) {
        return Status::failure(reasonForError(errno));
    }
    const std::string name = ref.value().name;
    const int folderFd = folders_[folder].second.get();
    const dev_t device = folders_[folder].first.info.st_dev;
    Disk& disk = diskOf(folder);
    ++posted_;
    jobs_->post(placementKey(folder, name),
                [this, &disk, from, source, name, folderFd, device, folderPath] {
                    finish({source, renameInto(from->get(), name, folderFd, device, folderPath,
                                               disk.placer, disk.traits)});
                });
    return succeeded();
}

Status TransferGroup::stageMove(const std::string& source, std::size_t folder,
                                const std::string& folderPath, TransferObserver* observer,
                                bool skipIdentical) {
    Result<SourceRef> ref = referTo(source);
    if (!ref) {
        return Status::failure(ref.reason());
    }
    SourceRef from = ref.value();
    const KeptFolder& destination = folders_[folder].first;
    const KeptFolder* sourceFolder = sourceFolders_.identity();
    // Within one mount a rename can't fail with EXDEV: the whole move can go to a thread. A
    // twin to skip is looked for on the calling thread, and a move into the folder that holds
    // the file already is told apart there.
    if (sourceFolder != nullptr && sourceFolder->mount != 0 &&
        sourceFolder->mount == destination.mount &&
        sourceFolder->info.st_dev == destination.info.st_dev &&
        !sameFile(sourceFolder->info, destination.info) && !skipIdentical && threaded()) {
        // Names are given in list order: files still waiting for this folder get theirs first.
        if (std::any_of(staged_.begin(), staged_.end(),
                        [&](const Staged& staged) { return staged.folder == folder; })) {
            commit();
        }
        return postMove(source, folder, folderPath);
    }
    // A commit may open other sources' folders: this one is then opened again.
    const auto commitAndReopen = [&]() -> Status {
        commit();
        ref = referTo(source);
        if (!ref) {
            return Status::failure(ref.reason());
        }
        from = ref.value();
        return succeeded();
    };
    // Names are given in list order: files staged or on their way for the folder get theirs
    // before this one takes its name there.
    const auto placeEarlierNames = [&]() -> Status {
        if (std::any_of(staged_.begin(), staged_.end(),
                        [&](const Staged& staged) { return staged.folder == folder; })) {
            if (const Status reopened = commitAndReopen(); !reopened) {
                return reopened;
            }
        }
        if (jobs_) {
            jobs_->wait();
        }
        return succeeded();
    };
    // A move takes a link itself along, as mv does, but only a link to a file.
    struct stat linkInfo {};
    struct stat fileInfo {};
    if (const int error = cachedStat(from.at(), from.name.c_str(), AT_SYMLINK_NOFOLLOW, linkInfo)) {
        return Status::failure(reasonForError(error));
    }
    if (S_ISLNK(linkInfo.st_mode)) {
        if (const int error = cachedStat(from.at(), from.name.c_str(), 0, fileInfo)) {
            return Status::failure(reasonForError(error));
        }
    } else {
        fileInfo = linkInfo;
    }
    if (!S_ISREG(fileInfo.st_mode)) {
        return Status::failure(uiText(kReasonNotRegularFile));
    }
    // Into the folder that holds it already, also reached through another path (a bind mount,
    // a link): it stays.
    if (sourceFolder != nullptr && sameFile(sourceFolder->info, destination.info)) {
        finish({source, Result<std::string>::success(source)});
        return succeeded();
    }
    // Listed twice, it is moved once: the group so far is committed, and the second row says
    // where the file went.
    const auto twin = std::find_if(staged_.begin(), staged_.end(), [&](const Staged& staged) {
        return staged.move && sameFile(staged.sourceInfo, linkInfo);
    });
    if (twin != staged_.end()) {
        const std::string twinSource = twin->source;
        if (const Status reopened = commitAndReopen(); !reopened) {
            return reopened;
        }
        const std::lock_guard lock(finishedMutex_);
        const auto done = std::find_if(finished_.rbegin(), finished_.rend(),
                                       [&](const Outcome& o) { return o.source == twinSource; });
        if (done != finished_.rend() && done->result) {
            return Status::failure(
                uiText(BRELK_TR("brelk::Transfer", "Этот файл уже перемещён в «%1»"),
                       {done->result.value()}));
        }
    }
    const int folderFd = folders_[folder].second.get();
    Disk& disk = diskOf(folder);
    bool crossed = linkInfo.st_dev != destination.info.st_dev;
    if (!crossed && skipIdentical && S_ISREG(linkInfo.st_mode)) {
        const Result<OpenedSource> opened = openSource(from, false);
        if (!opened) {
            return Status::failure(opened.reason());
        }
        Staged staged;
        staged.source = source;
        staged.folder = folder;
        staged.folderPath = folderPath;
        staged.name = from.name;
        staged.move = true;
        staged.sourceInfo = opened.value().info;
        if (stageIfTwin(staged, opened.value().fd.get())) {
            return succeeded();
        }
    }
    if (!crossed) {
        if (const Status placed = placeEarlierNames(); !placed) {
            return placed;
        }
        if (observer != nullptr) {
            observer->begin(source, static_cast<std::uint64_t>(fileInfo.st_size));
        }
        const Result<std::string> placed =
            placeUnderFreeName(folderFd, from.name, disk.traits, [&](const std::string& name) {
                const int error =
                    disk.placer.rename(from.at(), from.name.c_str(), folderFd, name.c_str());
                crossed = error == EXDEV;
                return error;
            });
        if (observer != nullptr) {
            observer->end();
        }
        if (!crossed) {
            if (!placed) {
                return Status::failure(placed.reason());
            }
            keepTimesAfterRename(disk.traits, folderFd, placed.value(), fileInfo);
            finish({source, Result<std::string>::success(joinPath(folderPath, placed.value()))});
            return succeeded();
        }
    }
    if (S_ISLNK(linkInfo.st_mode)) {
        // A link between disks is made at once, so it too waits for the names before it.
        if (const Status placed = placeEarlierNames(); !placed) {
            return placed;
        }
        const Result<std::string> moved =
            moveLinkAcross(from, linkInfo, folderFd, folderPath, from.name, disk.traits);
        if (!moved) {
            return Status::failure(moved.reason());
        }
        finish({source, moved});
        return succeeded();
    }
    return stageCopy(source, folder, folderPath, TransferMode::Move, observer, skipIdentical);
}

Result<std::string> TransferGroup::place(Staged& staged) {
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
            return Result<std::string>::failure(
                uiText(BRELK_TR("brelk::Transfer", "Временный файл «%1» был подменён или удалён "
                                                   "другой программой; файл не помещён в папку"),
                       {joinPath(staged.folderPath, staged.temporary)}));
        }
    }
    const std::string unnamed = "/proc/self/fd/" + std::to_string(staged.data.get());
    Result<std::string> placed =
        placeUnderFreeName(folderFd, staged.name, disk.traits, [&](const std::string& candidate) {
            if (staged.temporary.empty()) {
                return ::linkat(AT_FDCWD, unnamed.c_str(), folderFd, candidate.c_str(),
                                AT_SYMLINK_FOLLOW) == 0
                           ? 0
                           : errno;
            }
            return disk.placer.rename(folderFd, staged.temporary.c_str(), folderFd,
                                      candidate.c_str());
        });
    if (placed) {
        staged.temporary.clear();
        staged.finalName = placed.value();
        keepTimesAfterRename(disk.traits, folderFd, staged.finalName, staged.sourceInfo);
        placed.value() = joinPath(staged.folderPath, placed.value());
    }
    return placed;
}

void TransferGroup::removeSource(Staged& staged, Outcome& outcome) {
    const std::string& copyPath = outcome.result.value();
    auto fail = [&](const std::string& why) {
        outcome.result = Result<std::string>::failure(notRemovedPrefix(copyPath) + why);
    };
    hook(TransferStep::BeforeRemovingSource, staged.source);
    // The copy's name must still hold the file written: a source goes only for its own copy.
    struct stat copy {};
    if (::fstatat(folders_[staged.folder].second.get(), staged.finalName.c_str(), &copy,
                  AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(copy, staged.written) || (staged.twin && changedSince(staged.written, copy))) {
        fail(uiText(BRELK_TR("brelk::Transfer", "копию подменили или удалили")));
        return;
    }
    const Result<SourceRef> ref = referTo(staged.source);
    if (!ref) {
        fail(ref.reason());
        return;
    }
    struct stat now {};
    if (::fstatat(ref.value().at(), ref.value().name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(reasonForError(errno));
        return;
    }
    if (!sameFile(now, staged.sourceInfo)) {
        fail(uiText(BRELK_TR("brelk::Transfer", "на его месте теперь другой файл")));
        return;
    }
    // Written to while its copy was on its way: the copy is no longer the whole file.
    if (changedSince(staged.sourceInfo, now)) {
        fail(uiText(BRELK_TR("brelk::Transfer", "он изменился после копирования")));
        return;
    }
    if (::unlinkat(ref.value().at(), ref.value().name.c_str(), 0) != 0) {
        fail(reasonForError(errno));
    }
}

void TransferGroup::commit() {
    // 0. The work handed to threads is done: every file's data is written, every move made.
    if (jobs_) {
        jobs_->wait();
    }
    posted_ = 0;
    // 1. The data of every temporary on disk: one sync per file system.
    std::map<dev_t, int> dataSynced;
    for (const Staged& staged : staged_) {
        const auto& [identity, fd] = folders_[staged.folder];
        if (!staged.failed && dataSynced.find(identity.info.st_dev) == dataSynced.end()) {
            dataSynced[identity.info.st_dev] = ::syncfs(fd.get()) == 0 ? 0 : errno;
        }
    }
    // 2. Names, in the order staged (on threads, in that order within each family of names).
    std::vector<Outcome> outcomes;
    outcomes.reserve(staged_.size());
    for (Staged& staged : staged_) {
        outcomes.push_back({staged.source, Result<std::string>::failure({})});
        Outcome& outcome = outcomes.back();
        if (staged.failed) {
            continue; // reported when it failed
        }
        if (const int error = dataSynced[folders_[staged.folder].first.info.st_dev]) {
            outcome.result = Result<std::string>::failure(
                uiText(BRELK_TR("brelk::Transfer", "Копия не сохранена на диске надёжно: %1"),
                       {reasonForError(error)}));
        } else if (staged.twin) {
            outcome.result =
                Result<std::string>::success(joinPath(staged.folderPath, staged.finalName));
            outcome.identical = true;
        } else if (jobs_) {
            jobs_->post(placementKey(staged.folder, staged.name),
                        [this, &staged, &outcome] { outcome.result = place(staged); });
        } else {
            outcome.result = place(staged);
        }
    }
    if (jobs_) {
        jobs_->wait();
    }
    // 3. Moved sources, once their copies' names are on disk too.
    std::map<dev_t, int> namesSynced;
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        Staged& staged = staged_[i];
        Outcome& outcome = outcomes[i];
        if (!staged.move || staged.failed || !outcome.result) {
            continue;
        }
        const auto& [identity, fd] = folders_[staged.folder];
        const auto [synced, added] = namesSynced.try_emplace(identity.info.st_dev, 0);
        if (added) {
            synced->second = ::syncfs(fd.get()) == 0 ? 0 : errno;
        }
        if (synced->second != 0) {
            outcome.result = Result<std::string>::failure(
                notRemovedPrefix(outcome.result.value()) +
                uiText(BRELK_TR("brelk::Transfer", "копия не сохранена на диске надёжно: %1"),
                       {reasonForError(synced->second)}));
            continue;
        }
        removeSource(staged, outcome);
    }
    {
        const std::lock_guard lock(finishedMutex_);
        for (std::size_t i = 0; i < staged_.size(); ++i) {
            if (!staged_[i].failed) {
                finished_.push_back(std::move(outcomes[i]));
            }
        }
    }
    discard();
}

std::vector<TransferGroup::Outcome> TransferGroup::takeFinished() {
    const std::lock_guard lock(finishedMutex_);
    return std::exchange(finished_, {});
}

} // namespace brelk
