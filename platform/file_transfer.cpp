#include "platform/file_transfer.h"

#include "core/collision_name.h"
#include "platform/copy_file_data.h"
#include "platform/open_folder.h"
#include "platform/transfer_reason.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace brelk {

namespace {

constexpr const char* kReasonNoFreeName = "Не удалось подобрать свободное имя";
constexpr unsigned kMaxNumber = 1'000'000;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd) { FileDescriptor old(std::exchange(fd_, fd)); }
    int release() { return std::exchange(fd_, -1); }
    // Closes now, so that a write error reported only at close (NFS, quotas) is seen.
    // Returns 0 or the errno.
    int closeChecked() {
        const int result = ::close(std::exchange(fd_, -1));
        return (result == 0 || errno == EINTR) ? 0 : errno;
    }

private:
    int fd_;
};

// begin() and end() around one file, end() on every way out.
class ObserverScope {
public:
    ObserverScope(TransferObserver* observer, const std::string& source, std::uint64_t bytes)
        : observer_(observer) {
        if (observer_ != nullptr) {
            observer_->begin(source, bytes);
        }
    }
    ObserverScope(const ObserverScope&) = delete;
    ObserverScope& operator=(const ObserverScope&) = delete;
    ~ObserverScope() {
        if (observer_ != nullptr) {
            observer_->end();
        }
    }

private:
    TransferObserver* observer_;
};

// A hidden file in the destination folder that receives the data and is removed unless it
// was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(int folderFd) : folderFd_(folderFd) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        file_.reset(-1);
        if (!name_.empty()) {
            ::unlinkat(folderFd_, name_.c_str(), 0);
        }
    }

    // Returns 0 or the errno.
    int create() {
        thread_local std::mt19937 random{std::random_device{}()};
        static constexpr char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = ".brelk-";
            for (int i = 0; i < 6; ++i) {
                name += kLetters[pick(random)];
            }
            name += ".part";
            const int fd = ::openat(folderFd_, name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                file_.reset(fd);
                name_ = std::move(name);
                return 0;
            }
            if (errno != EEXIST) {
                return errno;
            }
        }
        return EEXIST;
    }

    int fd() const { return file_.get(); }
    const std::string& name() const { return name_; }
    int close() { return file_.closeChecked(); }
    // The file now lives under its final name.
    void placed() { name_.clear(); }

private:
    int folderFd_;
    FileDescriptor file_;
    std::string name_;
};

struct PathParts {
    std::string folder;
    std::string name;
};

// The source as its opened folder and its name there. Every step names the file relative to
// the folder, so that a path longer than one system call takes (the search lists such paths)
// works like any other.
struct SourceRef {
    int folder;
    const std::string& name;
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

bool sameFolder(int folderFd, int otherFd) {
    struct stat a {};
    struct stat b {};
    return ::fstat(folderFd, &a) == 0 && ::fstat(otherFd, &b) == 0 && sameFile(a, b);
}

// Renames without ever replacing a name that exists (a dangling link included).
// Returns 0 or the errno; EEXIST means the name is taken.
int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The file system lacks RENAME_NOREPLACE (NFS, some FUSE); a hard link refuses a taken
    // name just as atomically.
    if (::linkat(fromFolder, from, toFolder, to, 0) != 0) {
        return errno;
    }
    if (::unlinkat(fromFolder, from, 0) != 0) {
        const int error = errno;
        ::unlinkat(toFolder, to, 0);
        return error;
    }
    return 0;
}

// Calls place(candidate) with "name", "name (2)", ... until one is not taken (place returns 0
// for success, EEXIST for a taken name, any other errno to give up). Returns the name used.
template <class Place>
Result<std::string> placeUnderFreeName(int folderFd, const std::string& name, Place&& place) {
    // The file system rejects a name over its limit; only then is the limit looked up, which
    // spares a statfs for every ordinary name.
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
    bool limitKnown = false;
    for (unsigned number = 1; number <= kMaxNumber;) {
        const auto candidate = collisionName(name, number, maxBytes);
        if (!candidate) {
            return Result<std::string>::failure(kReasonNoFreeName);
        }
        const int error = place(*candidate);
        if (error == 0) {
            return Result<std::string>::success(*candidate);
        }
        if (error == EEXIST) {
            ++number;
            continue;
        }
        if (error == ENAMETOOLONG && !limitKnown) {
            limitKnown = true;
            const long limit = ::fpathconf(folderFd, _PC_NAME_MAX);
            if (limit > 0 && static_cast<std::size_t>(limit) < maxBytes) {
                maxBytes = static_cast<std::size_t>(limit);
                continue;
            }
        }
        return Result<std::string>::failure(reasonForError(error));
    }
    return Result<std::string>::failure(kReasonNoFreeName);
}

struct OpenedSource {
    FileDescriptor fd;
    struct stat info;
};

Result<OpenedSource> openSource(const SourceRef& source, bool followLink) {
    struct stat before {};
    if (::fstatat(source.folder, source.name.c_str(), &before,
                  followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        return Result<OpenedSource>::failure(reasonForError(errno));
    }
    if (!S_ISREG(before.st_mode)) {
        return Result<OpenedSource>::failure(kReasonNotRegularFile);
    }
    // O_NONBLOCK: should a FIFO take the file's place after the check, opening it won't hang.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW);
    OpenedSource opened{FileDescriptor(::openat(source.folder, source.name.c_str(), flags)), {}};
    if (!opened.fd.valid()) {
        return Result<OpenedSource>::failure(reasonForError(errno));
    }
    if (::fstat(opened.fd.get(), &opened.info) != 0) {
        return Result<OpenedSource>::failure(reasonForError(errno));
    }
    if (!S_ISREG(opened.info.st_mode) || !sameFile(before, opened.info)) {
        return Result<OpenedSource>::failure(kReasonSourceChanged);
    }
    return Result<OpenedSource>::success(std::move(opened));
}

bool changedSince(const struct stat& before, const struct stat& after) {
    return before.st_size != after.st_size || before.st_mtim.tv_sec != after.st_mtim.tv_sec ||
           before.st_mtim.tv_nsec != after.st_mtim.tv_nsec;
}

// Copies the opened file into the folder under a free name, keeping its permission bits and
// times. The data goes to a hidden temporary first, so no partial file ever has the final
// name, and the temporary is removed on every failure. `durable` syncs the data and the
// folder before returning, for a move that is about to delete the source.
Result<std::string> copyIntoFolder(const OpenedSource& source, int folderFd,
                                   const std::string& folderPath, const std::string& name,
                                   bool durable, TransferObserver* observer) {
    using R = Result<std::string>;
    TemporaryFile temporary(folderFd);
    if (const int error = temporary.create()) {
        return R::failure(reasonForError(error));
    }
    const auto size = static_cast<std::uint64_t>(source.info.st_size);
    if (const Status copied = copyFileData(source.fd.get(), temporary.fd(), size, observer);
        !copied) {
        return R::failure(copied.reason());
    }
    struct stat after {};
    if (::fstat(source.fd.get(), &after) != 0) {
        return R::failure(reasonForError(errno));
    }
    if (changedSince(source.info, after)) {
        return R::failure(kReasonSourceChanged);
    }
    const struct timespec times[2] = {source.info.st_atim, source.info.st_mtim};
    if (::fchmod(temporary.fd(), source.info.st_mode & 0777) != 0 ||
        ::futimens(temporary.fd(), times) != 0 || (durable && ::fsync(temporary.fd()) != 0)) {
        return R::failure(reasonForError(errno));
    }
    if (const int error = temporary.close()) {
        return R::failure(reasonForError(error));
    }
    const R placed = placeUnderFreeName(folderFd, name, [&](const std::string& candidate) {
        return renameNoReplace(folderFd, temporary.name().c_str(), folderFd, candidate.c_str());
    });
    if (!placed) {
        return placed;
    }
    temporary.placed();
    const std::string path = joinPath(folderPath, placed.value());
    if (durable && ::fsync(folderFd) != 0) {
        return R::failure("Копия «" + path +
                          "» не сохранена на диске надёжно: " + reasonForError(errno));
    }
    return R::success(path);
}

Result<std::string> removeMovedSource(const SourceRef& source, const struct stat& moved,
                                      const std::string& copyPath) {
    const std::string prefix = "Файл скопирован в «" + copyPath + "», но исходный файл не удалён: ";
    struct stat now {};
    if (::fstatat(source.folder, source.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        return Result<std::string>::failure(prefix + reasonForError(errno));
    }
    if (!sameFile(now, moved)) {
        return Result<std::string>::failure(prefix + "на его месте теперь другой файл");
    }
    // Written to while its copy was being synced: the copy is no longer the whole file.
    if (S_ISREG(now.st_mode) && changedSince(moved, now)) {
        return Result<std::string>::failure(prefix + "он изменился после копирования");
    }
    if (::unlinkat(source.folder, source.name.c_str(), 0) != 0) {
        return Result<std::string>::failure(prefix + reasonForError(errno));
    }
    return Result<std::string>::success(copyPath);
}

// A move between file systems of a link: a new link with the same target, then the old
// one goes (as mv does).
Result<std::string> moveLinkAcross(const SourceRef& source, const struct stat& linkInfo,
                                   int folderFd, const std::string& folderPath,
                                   const std::string& name) {
    std::string target(static_cast<std::size_t>(linkInfo.st_size) + 1, '\0');
    const ssize_t length =
        ::readlinkat(source.folder, source.name.c_str(), target.data(), target.size());
    if (length < 0) {
        return Result<std::string>::failure(reasonForError(errno));
    }
    if (static_cast<std::size_t>(length) >= target.size()) {
        return Result<std::string>::failure(kReasonSourceChanged);
    }
    target.resize(static_cast<std::size_t>(length));
    const auto placed = placeUnderFreeName(folderFd, name, [&](const std::string& candidate) {
        return ::symlinkat(target.c_str(), folderFd, candidate.c_str()) == 0 ? 0 : errno;
    });
    if (!placed) {
        return placed;
    }
    const struct timespec times[2] = {linkInfo.st_atim, linkInfo.st_mtim};
    ::utimensat(folderFd, placed.value().c_str(), times, AT_SYMLINK_NOFOLLOW);
    const std::string path = joinPath(folderPath, placed.value());
    if (::fsync(folderFd) != 0) {
        return Result<std::string>::failure(
            "Ссылка «" + path + "» не сохранена на диске надёжно: " + reasonForError(errno));
    }
    return removeMovedSource(source, linkInfo, path);
}

// Across file systems the source may only go once its copy is safely on disk: fsync of the
// file and of its folder, which costs a disk flush per file but is what keeps a power cut
// from losing the only copy.
Result<std::string> moveAcross(const std::string& sourcePath, const SourceRef& source,
                               const struct stat& sourceInfo, int folderFd,
                               const std::string& folderPath, const std::string& name,
                               TransferObserver* observer, PendingRemovals* pending) {
    if (S_ISLNK(sourceInfo.st_mode)) {
        return moveLinkAcross(source, sourceInfo, folderFd, folderPath, name);
    }
    if (const std::string* copy = pending != nullptr ? pending->copyOf(sourceInfo) : nullptr) {
        return Result<std::string>::failure("Этот файл уже перемещён в «" + *copy + "»");
    }
    const auto opened = openSource(source, false);
    if (!opened) {
        return Result<std::string>::failure(opened.reason());
    }
    // With a group to join, the sync waits for the group's flush; the source waits with it.
    const bool later = pending != nullptr && sourcePath.size() < PATH_MAX;
    const auto copied =
        copyIntoFolder(opened.value(), folderFd, folderPath, name, !later, observer);
    if (!copied) {
        return copied;
    }
    if (later) {
        pending->add(sourcePath, opened.value().info, copied.value(), folderFd);
        return copied;
    }
    return removeMovedSource(source, opened.value().info, copied.value());
}

Result<std::string> moveFile(const std::string& sourcePath, const SourceRef& source,
                             const struct stat& sourceInfo, int folderFd,
                             const std::string& folderPath, TransferObserver* observer,
                             PendingRemovals* pending) {
    bool acrossFileSystems = false;
    bool alreadyThere = false;
    bool folderCompared = false;
    const auto placed =
        placeUnderFreeName(folderFd, source.name, [&](const std::string& candidate) {
            const int error =
                renameNoReplace(source.folder, source.name.c_str(), folderFd, candidate.c_str());
            // The first taken name may be the file itself, when it already is in that folder.
            if (error == EEXIST && !folderCompared) {
                folderCompared = true;
                alreadyThere = sameFolder(source.folder, folderFd);
                return alreadyThere ? 0 : EEXIST;
            }
            acrossFileSystems = error == EXDEV;
            return error;
        });
    if (alreadyThere) {
        return Result<std::string>::success(sourcePath);
    }
    if (acrossFileSystems) {
        return moveAcross(sourcePath, source, sourceInfo, folderFd, folderPath, source.name,
                          observer, pending);
    }
    if (!placed) {
        return placed;
    }
    return Result<std::string>::success(joinPath(folderPath, placed.value()));
}

Result<FileDescriptor> openDestination(const std::string& folder) {
    FileDescriptor fd(openFolder(folder));
    if (fd.valid()) {
        return Result<FileDescriptor>::success(std::move(fd));
    }
    if (errno == ENOENT) {
        return Result<FileDescriptor>::failure("Папка назначения не найдена");
    }
    if (errno == ENOTDIR) {
        return Result<FileDescriptor>::failure("Место назначения не является папкой");
    }
    return Result<FileDescriptor>::failure(reasonForError(errno));
}

} // namespace

DestinationFolders::~DestinationFolders() {
    forget();
}

void DestinationFolders::forget() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    path_.clear();
}

Result<int> DestinationFolders::open(const std::string& path) {
    if (fd_ >= 0 && path == path_) {
        return Result<int>::success(fd_);
    }
    Result<FileDescriptor> opened = openDestination(path);
    if (!opened) {
        return Result<int>::failure(opened.reason());
    }
    forget();
    fd_ = opened.value().release();
    path_ = path;
    return Result<int>::success(fd_);
}

Result<std::string> transferFile(const std::string& source, const std::string& destinationFolder,
                                 TransferMode mode, TransferObserver* observer,
                                 DestinationFolders* folders, PendingRemovals* pending) {
    using R = Result<std::string>;
    if (source.empty()) {
        return R::failure("Не указан файл");
    }
    DestinationFolders ownFolders;
    DestinationFolders& destinations = folders != nullptr ? *folders : ownFolders;
    const PathParts parts = splitPath(source);

    if (mode == TransferMode::Copy) {
        // A path short enough for one call needs no handle on its folder: a copy of many small
        // files spares an open and a close each.
        const bool shortPath = source.size() < PATH_MAX;
        const FileDescriptor sourceFolder(shortPath ? -1 : openFolder(parts.folder, O_PATH));
        if (!shortPath && !sourceFolder.valid()) {
            return R::failure(reasonForError(errno));
        }
        const SourceRef sourceRef =
            shortPath ? SourceRef{AT_FDCWD, source} : SourceRef{sourceFolder.get(), parts.name};
        // A link is followed: its file's content is copied.
        const auto opened = openSource(sourceRef, true);
        if (!opened) {
            return R::failure(opened.reason());
        }
        const Result<int> folder = destinations.open(destinationFolder);
        if (!folder) {
            return R::failure(folder.reason());
        }
        const ObserverScope scope(observer, source,
                                  static_cast<std::uint64_t>(opened.value().info.st_size));
        return copyIntoFolder(opened.value(), folder.value(), destinationFolder, parts.name, false,
                              observer);
    }

    const FileDescriptor sourceFolder(openFolder(parts.folder, O_PATH));
    if (!sourceFolder.valid()) {
        return R::failure(reasonForError(errno));
    }
    const SourceRef sourceRef{sourceFolder.get(), parts.name};
    // A move takes a link itself along, as mv does, but only a link to a file.
    struct stat linkInfo {};
    struct stat fileInfo {};
    if (::fstatat(sourceRef.folder, parts.name.c_str(), &linkInfo, AT_SYMLINK_NOFOLLOW) != 0) {
        return R::failure(reasonForError(errno));
    }
    if (S_ISLNK(linkInfo.st_mode)) {
        if (::fstatat(sourceRef.folder, parts.name.c_str(), &fileInfo, 0) != 0) {
            return R::failure(reasonForError(errno));
        }
    } else {
        fileInfo = linkInfo;
    }
    if (!S_ISREG(fileInfo.st_mode)) {
        return R::failure(kReasonNotRegularFile);
    }
    const Result<int> folder = destinations.open(destinationFolder);
    if (!folder) {
        return R::failure(folder.reason());
    }
    const ObserverScope scope(observer, source, static_cast<std::uint64_t>(fileInfo.st_size));
    return moveFile(source, sourceRef, linkInfo, folder.value(), destinationFolder, observer,
                    pending);
}

PendingRemovals::~PendingRemovals() {
    for (const auto& [device, fd] : fileSystems_) {
        ::close(fd);
    }
}

const std::string* PendingRemovals::copyOf(const struct stat& info) const {
    for (const Waiting& waiting : waiting_) {
        if (sameFile(waiting.info, info)) {
            return &waiting.copyPath;
        }
    }
    return nullptr;
}

bool PendingRemovals::due() const {
    // A thousand small files or half a gigabyte: a sync per group costs little next to its
    // files, and few sources wait at any time.
    return waiting_.size() >= 1000 || bytes_ >= (512u << 20);
}

void PendingRemovals::add(const std::string& source, const struct stat& info, std::string copyPath,
                          int folderFd) {
    struct stat folder {};
    // Should the folder not answer, its device stays 0: no sync is made for it, and the source
    // is kept at the flush.
    if (::fstat(folderFd, &folder) == 0) {
        bool known = false;
        for (const auto& [device, fd] : fileSystems_) {
            known = known || device == folder.st_dev;
        }
        const int kept = known ? -1 : ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
        if (kept >= 0) {
            fileSystems_.emplace_back(folder.st_dev, kept);
        }
    }
    waiting_.push_back(Waiting{source, info, std::move(copyPath), folder.st_dev});
    bytes_ += static_cast<std::uint64_t>(info.st_size);
}

std::vector<PendingRemovals::Failure> PendingRemovals::flush() {
    // syncfs writes out every file and folder of a file system: all copies of the group that
    // went there, their data and their names, in one call.
    std::vector<dev_t> synced;
    int syncError = EIO;
    for (const auto& [device, fd] : fileSystems_) {
        if (::syncfs(fd) == 0) {
            synced.push_back(device);
        } else {
            syncError = errno;
        }
        ::close(fd);
    }
    fileSystems_.clear();
    std::vector<Failure> failures;
    for (const Waiting& waiting : waiting_) {
        const bool safe =
            std::find(synced.begin(), synced.end(), waiting.destination) != synced.end();
        if (!safe) {
            failures.push_back({waiting.source, "Файл скопирован в «" + waiting.copyPath +
                                                    "», но исходный файл не удалён: копия не "
                                                    "сохранена на диске надёжно: " +
                                                    reasonForError(syncError)});
            continue;
        }
        const Result<std::string> removed =
            removeMovedSource(SourceRef{AT_FDCWD, waiting.source}, waiting.info, waiting.copyPath);
        if (!removed) {
            failures.push_back({waiting.source, removed.reason()});
        }
    }
    waiting_.clear();
    bytes_ = 0;
    return failures;
}

} // namespace brelk
