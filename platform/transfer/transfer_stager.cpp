// SPDX-License-Identifier: GPL-3.0-or-later
// Copies, and moves between disks: the source's data and metadata go to a hidden temporary in
// the destination folder, which the commit names.
#include "platform/transfer/transfer_stager.h"

#include "core/windows_names.h"
#include "platform/posix/cached_stat.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/kept_folder.h"
#include "platform/transfer/copy_file_data.h"
#include "platform/transfer/file_metadata.h"
#include "platform/transfer/group_outcomes.h"
#include "platform/transfer/group_stop.h"
#include "platform/transfer/identical_twin.h"
#include "platform/transfer/placement_engine.h"
#include "platform/transfer/source_file.h"
#include "platform/transfer/stale_temporaries.h"
#include "platform/transfer/transfer_pool.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <random>
#include <unistd.h>

namespace brelk {

namespace {

// Small enough that its data is written on a thread; a large one is copied on the calling
// thread, which shows its progress.
constexpr std::uint64_t kThreadedFileBytes = 4u << 20;
// Small copies' data posted together on a local disk (TransferStager::postData).
constexpr std::size_t kDataBatch = 16;

} // namespace

Result<SourceHandle> lookUpSource(const SourceRef& source, bool followLink) {
    using R = Result<SourceHandle>;
    // A bare handle first, which opens nothing (a device, a FIFO) and shows what the name
    // holds; the file itself is then opened through the handle. Its attributes are those the
    // look-up and the open brought: on a NAS the source costs two round trips where a stat, an
    // open and a check of both took five.
    SourceHandle found{FileDescriptor(::openat(source.at(), source.name.c_str(),
                                               O_PATH | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW))),
                       {}};
    if (!found.handle.valid()) {
        return R::failure(failureFromError(errno));
    }
    if (const int error = cachedStat(found.handle.get(), "", AT_EMPTY_PATH, found.info)) {
        return R::failure(failureFromError(error));
    }
    if (!S_ISREG(found.info.st_mode)) {
        return R::failure(failureOf(FailureKind::NotRegularFile));
    }
    return R::success(std::move(found));
}

Result<OpenedSource> openLookedUp(const SourceHandle& source) {
    using R = Result<OpenedSource>;
    std::string reopen = "/proc/self/fd/";
    reopen += std::to_string(source.handle.get());
    OpenedSource opened{
        FileDescriptor(::open(reopen.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)), {}};
    if (!opened.fd.valid()) {
        return R::failure(failureFromError(errno));
    }
    // After the open: an NFS client checks the attributes at open.
    if (const int error = cachedStat(opened.fd.get(), "", AT_EMPTY_PATH, opened.info)) {
        return R::failure(failureFromError(error));
    }
    return R::success(std::move(opened));
}

Result<OpenedSource> openSource(const SourceRef& source, bool followLink) {
    const Result<SourceHandle> found = lookUpSource(source, followLink);
    if (!found) {
        return Result<OpenedSource>::failure(found.reason());
    }
    return openLookedUp(found.value());
}

namespace {

// A hidden name that says whose it is (stale_temporaries.h), with random letters of its own.
std::string newTemporaryName() {
    thread_local std::mt19937 random{std::random_device{}()};
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string letters;
    for (int i = 0; i < 6; ++i) {
        letters += kLetters[pick(random)];
    }
    return temporaryName(currentTemporaryOwner(), letters);
}

// Opens a new temporary for `staged` in `folderFd`: unnamed where the disk has O_TMPFILE, else
// a hidden name of its own.
Status openTemporary(StagedFile& staged, int folderFd, std::atomic<bool>& unnamedTemporaries) {
    if (unnamedTemporaries) {
        staged.data.reset(::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (!staged.data.valid()) {
            if (!meansNoUnnamedTemporaries(errno)) {
                return Status::failure(failureFromError(errno));
            }
            unnamedTemporaries = false;
        }
    }
    for (int attempt = 0; !staged.data.valid() && attempt < 100; ++attempt) {
        std::string name = newTemporaryName();
        staged.data.reset(::openat(folderFd, name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (staged.data.valid()) {
            staged.temporary = std::move(name);
        } else if (errno != EEXIST) {
            return Status::failure(failureFromError(errno));
        }
    }
    if (!staged.data.valid()) {
        return Status::failure(failureFromError(EEXIST));
    }
    return succeeded();
}

// Until it is staged, a named temporary is removed on every way out.
struct TemporaryGuard {
    StagedFile& staged;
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
};

} // namespace

bool meansNoUnnamedTemporaries(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

bool holdsUnnamedTemporaries(int folderFd) {
    const FileDescriptor probe(::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    return probe.valid() || !meansNoUnnamedTemporaries(errno);
}

Status TransferStager::stageCopy(const StageRequest& request, std::size_t folder) {
    // A copy follows a link to its file's content; a move takes the file it moves.
    const bool move = request.mode == TransferMode::Move;
    const Result<SourceRef> ref = locateSource(sources_, request.source);
    if (!ref) {
        return Status::failure(ref.reason());
    }
    Result<SourceHandle> found = lookUpSource(ref.value(), !move);
    if (!found) {
        return Status::failure(found.reason());
    }
    const struct stat& info = found.value().info;
    GroupDisk& disk = disks_.of(files_, folder);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (const Status fits = fitsOnDisk(size, disk.traits); !fits) {
        return fits;
    }
    removeStaleTemporariesOnce(folder);

    StagedFile staged = newStaged(request, folder, info);
    const bool keepsModes = sourceKeepsModes(found.value());
    // A small copy's open, and its twin if one is looked for, go to a thread: comparing a
    // file with its twin reads both, which is the whole of a sort run again. A move's twin is
    // looked for here.
    const bool twinHere = request.twins == IdenticalTwins::Skip && move;
    const bool onThread = size <= kThreadedFileBytes && pool_.startForCopies();
    FileDescriptor from;
    if (twinHere || !onThread) {
        Result<OpenedSource> opened = openLookedUp(found.value());
        if (!opened) {
            return Status::failure(opened.reason());
        }
        staged.sourceInfo = opened.value().info;
        from = std::move(opened.value().fd);
        if (request.twins == IdenticalTwins::Skip && stageIfTwin(staged, from.get())) {
            return succeeded();
        }
    }
    if (onThread) {
        return stageOnThread(request, std::move(staged), std::move(found.value()), std::move(from),
                             keepsModes);
    }
    const Status written =
        writeData(staged, from.get(), files_.folderFd(folder), disk, keepsModes, request.observer);
    if (!written) {
        return written;
    }
    files_.stagedBytes += size;
    files_.staged.push_back(std::move(staged));
    return succeeded();
}

StagedFile TransferStager::newStaged(const StageRequest& request, std::size_t folder,
                                     const struct stat& info) const {
    StagedFile staged;
    staged.source = request.source;
    staged.row = request.row;
    staged.folder = folder;
    staged.folderPath = request.folderPath;
    staged.name = request.name.empty() ? splitPath(request.source).name : request.name;
    staged.exactName = request.exactName;
    staged.digest = request.digest;
    staged.nameLike = request.nameLike;
    staged.followed = request.followed;
    staged.removesSource = request.mode == TransferMode::Move;
    staged.sourceInfo = info;
    staged.sourceId = {info.st_dev, info.st_ino};
    return staged;
}

bool TransferStager::sourceKeepsModes(const SourceHandle& source) {
    // Looked up once per disk, beside the destinations.
    const auto [known, added] = sourceModes_.try_emplace(source.info.st_dev, true);
    if (added) {
        known->second = fileSystemTraits(source.handle.get()).keepsModes;
    }
    return known->second;
}

Status TransferStager::stageOnThread(const StageRequest& request, StagedFile staged,
                                     SourceHandle found, FileDescriptor from, bool keepsModes) {
    const auto size = static_cast<std::uint64_t>(found.info.st_size);
    const std::size_t folder = staged.folder;
    const int folderFd = files_.folderFd(folder);
    // The progress window still offers to cancel the file; its data goes on a thread.
    if (TransferObserver* observer = request.observer) {
        observer->begin(request.source, size);
        const bool go = observer->progress(size, size);
        observer->end();
        if (!go) {
            return Status::failure(failureOf(FailureKind::Cancelled));
        }
    }
    // The temporary is made on the thread: on a local disk a folder removed meanwhile is
    // seen here all the same, so that this row fails at once and the next one opens its
    // folder afresh. On a slow disk the check would cost a round trip on this thread.
    if (!pool_.slow() && folderRemoved(folderFd)) {
        return Status::failure(failureFromError(ENOENT));
    }
    GroupDisk& disk = disks_.of(files_, folder);
    std::string twinName;
    if (request.twins == IdenticalTwins::Skip && !from.valid()) {
        twinName = disk.traits.windowsNames ? windowsSafeName(staged.name) : staged.name;
    }
    files_.stagedBytes += size;
    files_.staged.push_back(std::move(staged));
    postData({&files_.staged.back(), std::move(found), std::move(from), folderFd, &disk, keepsModes,
              std::move(twinName), files_.device(folder)});
    return succeeded();
}

void TransferStager::removeStaleTemporariesOnce(std::size_t folder) {
    // Only a disk without unnamed temporaries gets named ones, and so stale ones.
    if (disks_.of(files_, folder).unnamedTemporaries) {
        return;
    }
    const auto& [identity, fd] = files_.folders[folder];
    if (cleanedFolders_.emplace(identity.info.st_dev, identity.info.st_ino).second) {
        removeStaleTemporaries(fd.get());
    }
}

bool TransferStager::stageIfTwin(StagedFile& staged, int source) {
    const int folderFd = files_.folderFd(staged.folder);
    const std::string name = twinSeriesName(staged.name, disks_.of(files_, staged.folder).traits);
    std::optional<Twin> twin = findIdenticalTwin(folderFd, name, source, staged.sourceInfo.st_size);
    if (!twin) {
        return false;
    }
    if (!staged.removesSource) {
        // The twin may be a name this sort gave that is not on disk yet.
        outcomes_.addUnconfirmed(
            files_.device(staged.folder),
            {staged.source,
             Result<std::string>::success(joinPath(staged.folderPath, twin->name)),
             true,
             {},
             staged.row});
        return true;
    }
    // The source goes at the commit, once the twin is surely on disk.
    staged.holds = StagedFile::Holds::Twin;
    staged.finalName = std::move(twin->name);
    staged.written = twin->info;
    files_.staged.push_back(std::move(staged));
    return true;
}

Result<bool> TransferStager::stageMoveOntoTwin(const StageRequest& request, std::size_t folder,
                                               const SourceRef& from) {
    const Result<OpenedSource> opened = openSource(from, false);
    if (!opened) {
        return Result<bool>::failure(opened.reason());
    }
    StagedFile staged;
    staged.source = request.source;
    staged.row = request.row;
    staged.folder = folder;
    staged.folderPath = request.folderPath;
    // The twin is looked for under the name it would get, as for a copy.
    staged.name = request.name.empty() ? from.name : request.name;
    staged.removesSource = true;
    staged.sourceInfo = opened.value().info;
    staged.sourceId = {staged.sourceInfo.st_dev, staged.sourceInfo.st_ino};
    return Result<bool>::success(stageIfTwin(staged, opened.value().fd.get()));
}

namespace {

// A FUSE disk numbers a file by the node the kernel holds for it: once the file is closed,
// memory pressure may drop that node, and the file then shows another inode number (fusefat),
// as if it had been replaced. A bare handle (O_PATH, through the open descriptor: no call to
// the disk, no open file there) of the named temporary is held until the group is done, so
// that it keeps its identity. The written descriptor is closed, which reports a late write
// error (FUSE's flush, NFS's close).
Status holdNamedTemporary(StagedFile& staged) {
    std::string self = "/proc/self/fd/";
    self += std::to_string(staged.data.get());
    FileDescriptor held(::open(self.c_str(), O_PATH | O_CLOEXEC));
    if (!held.valid()) {
        return Status::failure(failureFromError(errno));
    }
    if (const int error = staged.data.closeChecked()) {
        return Status::failure(failureFromError(error));
    }
    staged.data = std::move(held);
    return succeeded();
}

} // namespace

Status TransferStager::writeData(StagedFile& staged, int from, int folderFd, GroupDisk& disk,
                                 bool keepsModes, TransferObserver* observer) {
    const struct stat& info = staged.sourceInfo;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (const Status opened = openTemporary(staged, folderFd, disk.unnamedTemporaries); !opened) {
        return opened;
    }
    TemporaryGuard guard{staged, folderFd};
    // The temporary's identity guards a name others can reach, and a move's removed source; an
    // unnamed copy needs neither.
    if (staged.removesSource || !staged.temporary.empty()) {
        if (const int error = cachedStat(staged.data.get(), "", AT_EMPTY_PATH, staged.written)) {
            return Status::failure(failureFromError(error));
        }
    }
    const int to = staged.data.get();
    if (observer != nullptr) {
        observer->begin(staged.source, size);
    }
    const bool mayHaveHoles = static_cast<std::uint64_t>(info.st_blocks) * 512 < size;
    std::optional<DigestStream> digest;
    if (staged.digest) {
        digest.emplace();
    }
    const Status copied =
        copyFileData(from, to, size, observer, mayHaveHoles, digest ? &*digest : nullptr);
    if (observer != nullptr) {
        observer->end();
    }
    if (!copied) {
        return copied;
    }
    struct stat after {};
    if (::fstat(from, &after) != 0) {
        return Status::failure(failureFromError(errno));
    }
    if (changedSince(info, after)) {
        return Status::failure(failureOf(FailureKind::SourceChanged));
    }
    if (digest) {
        staged.contentDigest = digest->digest();
    }
    FileSystemTraits sourceTraits;
    sourceTraits.keepsModes = keepsModes;
    staged.metadataLoss = staged.removesSource ? keepMoveMetadata(from, info, sourceTraits, to)
                                               : keepCopyMetadata(from, info, sourceTraits, to);
    if (!staged.temporary.empty()) {
        if (const Status held = holdNamedTemporary(staged); !held) {
            return held;
        }
    }
    hook_(TransferStep::DataWritten, staged.temporary);
    guard.done = true;
    return succeeded();
}

void TransferStager::postData(DataJob job) {
    dataBatch_.push_back(std::move(job));
    // A job per file on a slow disk, where files overlap their round trips; on a local disk a
    // job per file would cost the threads' hand-over as much as the copy.
    if (pool_.slow() || dataBatch_.size() >= kDataBatch) {
        flushData();
    }
}

bool TransferStager::finishedAsTwin(DataJob& job) {
    StagedFile& queued = *job.staged;
    std::optional<Twin> twin =
        findIdenticalTwin(job.folderFd, job.twinName, job.from.get(), queued.sourceInfo.st_size);
    if (!twin) {
        return false;
    }
    job.from.reset();
    queued.holds = StagedFile::Holds::Failed; // nothing to name
    // The twin may be a name this sort gave that is not on disk yet.
    outcomes_.addUnconfirmed(job.device,
                             {queued.source,
                              Result<std::string>::success(joinPath(queued.folderPath, twin->name)),
                              true,
                              {},
                              queued.row});
    return true;
}

void TransferStager::flushData() {
    if (dataBatch_.empty()) {
        return;
    }
    auto batch = std::make_shared<std::vector<DataJob>>(std::move(dataBatch_));
    dataBatch_.clear();
    // Data lands under a temporary name: it can't meet another file's, so any thread will do.
    std::string key = "data ";
    key += std::to_string(files_.staged.size());
    pool_.post(
        key,
        [this, batch] {
            for (DataJob& job : *batch) {
                runDataJob(job);
            }
        },
        stop_.pollStop());
}

void TransferStager::runDataJob(DataJob& job) {
    StagedFile& queued = *job.staged;
    if (stop_.stopped()) {
        // Not begun when the stop came: nothing is written, the file is not done.
        queued.holds = StagedFile::Holds::Failed;
        outcomes_.add({queued.source,
                       Result<std::string>::failure(failureOf(FailureKind::Cancelled)),
                       false,
                       {},
                       queued.row});
        return;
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
        return;
    }
    if (written) {
        written =
            writeData(queued, job.from.get(), job.folderFd, *job.disk, job.keepsModes, nullptr);
    }
    job.from.reset();
    if (!written) {
        queued.holds = StagedFile::Holds::Failed;
        const Failure why = whenFolderRemoved(written.reason(), job.folderFd, queued.folderPath);
        outcomes_.add({queued.source, Result<std::string>::failure(why), false, {}, queued.row});
    }
}

} // namespace brelk
