// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/search/prefetching_directory_search.h"

#include "core/debug_log.h"
#include "core/slow_disk.h"
#include "platform/dates/local_dates.h"
#include "platform/posix/current_folder.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/open_file_limit.h"
#include "platform/posix/open_folder.h"
#include "platform/search/directory_entries.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace brelk {

namespace {

constexpr std::size_t kBufferBytes = 32768; // a block of a listing, as the plain search reads
constexpr std::size_t kLargestRecord = (offsetof(dirent64, d_name) + NAME_MAX + 1 + 7) / 8 * 8;
// Files per look-up job: on a local disk a job's hand-over costs about as much as a few
// look-ups, so many share one; on a slow disk small jobs keep every thread busy.
constexpr std::size_t kLocalBatch = 32;
constexpr std::size_t kSlowBatch = 4;
constexpr int kSlowJobsToWiden = 3;

bool outOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

} // namespace

// One buffer of a folder's listing, with the facts of its files once looked up.
struct PrefetchingDirectorySearch::EntryBlock {
    struct Entry {
        std::uint32_t offset = 0; // of its record in `records`
        EntryKind kind = EntryKind::Other;
        bool wanted = false; // a file or link the scan will inspect
        FileFacts facts;     // of a wanted entry, once ready[i]
    };
    std::vector<char> records; // as getdents64 gave them
    std::vector<Entry> entries;
    std::unique_ptr<std::atomic<bool>[]> ready;

    const char* name(std::size_t index) const {
        return reinterpret_cast<const dirent64*>(records.data() + entries[index].offset)->d_name;
    }
};

// A folder's path as a chain of names up to the walk's start, one node per folder, so that a
// folder costs its own name however deep it lies; the whole path is put together only to open
// a folder by it.
struct PrefetchingDirectorySearch::PathNode {
    std::string name; // the start's path (ending in '/'), else one name
    std::shared_ptr<PathNode> up;

    PathNode(std::string ownName, std::shared_ptr<PathNode> above)
        : name(std::move(ownName)), up(std::move(above)) {}
    PathNode(const PathNode&) = delete;
    PathNode& operator=(const PathNode&) = delete;
    // Frees the nodes above that only this one holds one at a time: a chain of ten thousand
    // would otherwise take as many nested calls.
    ~PathNode() {
        std::shared_ptr<PathNode> next = std::move(up);
        while (next && next.use_count() == 1) {
            next = std::move(next->up);
        }
    }

    std::string fullPath() const {
        std::vector<const PathNode*> chain;
        for (const PathNode* node = this; node != nullptr; node = node->up.get()) {
            chain.push_back(node);
        }
        std::string joined = chain.back()->name;
        for (auto node = chain.rbegin() + 1; node != chain.rend(); ++node) {
            joined.append((*node)->name).push_back('/');
        }
        return joined;
    }
};

struct PrefetchingDirectorySearch::Folder {
    struct Batch {
        std::shared_ptr<EntryBlock> block;
        std::size_t begin;
        std::size_t end;
    };

    // How far its listing has come, and whether a worker is opening it. States:
    //   Unopened   nothing done yet.
    //   Opening    a worker opens it and reads its first block.
    //   Reading    open; a worker reads its next block.
    //   Waiting    open, more to read, no read in flight.
    //   Abandoned  the scan left it while a block was being read: that block is dropped.
    //   Listed     nothing more will be read (its end was reached, or the scan left it); its
    //              files may still wait for their look-ups.
    //   Reopening  listed, its descriptor closed meanwhile: a worker opens a bare handle again
    //              for the look-ups still to do.
    //   Failed     it could not be opened (`error` says why); nothing will be read.
    // Transitions (all under the search's mutex):
    //   Unopened -> Opening                 a worker takes its first read (takeListingRead)
    //   Opening -> Reading | Failed         the open ends (finishOpen); the read ends next
    //   Opening -> Unopened                 no descriptor was left for it: tried again later
    //   Waiting -> Reading                  a worker takes its next read
    //   Reading -> Waiting | Listed         the read ends, at the listing's end or not (finishJob)
    //   Reading -> Abandoned                the scan leaves it (leaveCurrent)
    //   Waiting -> Listed                   the scan leaves it
    //   Abandoned -> Listed                 the read ends
    //   Listed -> Reopening -> Listed       a look-up needs a descriptor again (takeLookUps,
    //                                       finishOpen), whether or not the handle opens (with
    //                                       no descriptor left, its look-ups wait again)
    // The scan leaves only a folder it has entered, one past Opening. A descriptor is closed
    // only once its folder is listed: in Waiting, Reading and Abandoned one is held.
    enum class State { Unopened, Opening, Reading, Waiting, Abandoned, Listed, Reopening, Failed };

    // Its listing can be read: it was opened at some time.
    bool opened() const {
        return state != State::Unopened && state != State::Opening && state != State::Failed;
    }
    // Nothing more will be read.
    bool listed() const {
        return state == State::Listed || state == State::Reopening || state == State::Failed;
    }
    // A worker is opening it: no other job may take it meanwhile.
    bool opening() const { return state == State::Opening || state == State::Reopening; }

    std::shared_ptr<PathNode> path;
    // Independent of the state, fixed when it is found: the start is opened as given, following
    // a link; the folders below are not.
    bool root = false;
    std::uint64_t walk = 0;
    FolderPtr parent; // until this folder is opened
    FileDescriptor fd;
    int users = 0; // jobs using `fd` now
    State state = State::Unopened;
    int error = 0; // why it could not be opened, or why its listing ended early
    std::size_t unopenedChildren = 0;
    std::vector<FolderPtr> children; // found so far; they join the order once the listing ends
    std::list<std::shared_ptr<EntryBlock>> blocks; // read, not yet taken by the scan
    std::list<Batch> lookUps;
    int lookUpsInFlight = 0;
};

// One piece of work, taken under the lock, run without it, its outcome recorded under it.
struct PrefetchingDirectorySearch::Job {
    enum class Open { No, First, Again };
    Open open = Open::No;
    FolderPtr folder;
    FolderPtr parent; // opened relative to its descriptor when it has one
    int parentFd = -1;
    int fd = -1; // the folder's, or the one this job opened
    bool lookUp = false;
    std::shared_ptr<EntryBlock> block; // looked up from `begin` to `end`, or the block read
    std::size_t begin = 0;
    std::size_t end = 0;
    bool ended = false; // the listing has no more entries
    int error = 0;      // of the open, or of the read that ended the listing
    bool retry = false; // it found no descriptor left: its work is to be taken again
    std::size_t lookedUp = 0;
    std::size_t calls = 0; // timed: opens and look-ups
    std::chrono::steady_clock::duration spent{};
};

class PrefetchingDirectorySearch::Listing : public DirectoryListing {
public:
    Listing(PrefetchingDirectorySearch& search, FolderPtr folder)
        : search_(search), folder_(std::move(folder)) {}

    bool next(DirEntry& entry) override {
        while (!block_ || at_ == block_->entries.size()) {
            if (!search_.takeBlock(*folder_, block_)) {
                return false;
            }
            at_ = 0;
        }
        last_ = at_++;
        entry.name.assign(block_->name(last_));
        entry.kind = block_->entries[last_].kind;
        return true;
    }

    int error() const override { return search_.listingError(*folder_); }

    // The facts of the entry next() gave last; an entry the scan does not inspect (a folder,
    // a name the pattern does not match) was not looked up and reads as gone.
    FileFacts inspect(const DirEntry& entry) override {
        static_cast<void>(entry);
        if (!block_ || !block_->entries[last_].wanted) {
            return FileFacts{};
        }
        if (!block_->ready[last_].load(std::memory_order_acquire) &&
            !search_.awaitFacts(*folder_, *block_, last_)) {
            return FileFacts{};
        }
        return block_->entries[last_].facts;
    }

private:
    PrefetchingDirectorySearch& search_;
    FolderPtr folder_;
    std::shared_ptr<EntryBlock> block_;
    std::size_t at_ = 0;
    std::size_t last_ = 0;
};

PrefetchingDirectorySearch::PrefetchingDirectorySearch(const Limits& limits)
    : limits_(limits), openCap_(limits.openFolders) {}

PrefetchingDirectorySearch::~PrefetchingDirectorySearch() {
    endWalk();
}

void PrefetchingDirectorySearch::beginWalk(const WildcardPattern& pattern) {
    stopWalk(); // the workers of a walk left running read the pattern
    pattern_ = &pattern;
}

OpenedListing PrefetchingDirectorySearch::open(const std::string& folderPath) {
    stopWalk();
    // Taken before the walk's threads start, so that the read-ahead leaves what the rest of the
    // program needs; the folder the scan waits for may take one beyond.
    const std::size_t cap = folderDescriptorBudget(limits_.openFolders + 1);
    std::unique_lock lock(mutex_);
    openCap_ = cap > 1 ? cap - 1 : 1;
    stopping_ = false;
    counts_ = Counts{};
    slow_ = false;
    slowJobsInARow_ = 0;
    auto root = std::make_shared<Folder>();
    root->path = std::make_shared<PathNode>(folderPath, nullptr);
    root->root = true;
    root->walk = walk_;
    order_.push_back(std::move(root));
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t first =
        limits_.startThreads > 0 ? static_cast<std::size_t>(limits_.startThreads) : cores;
    startThreads(std::min(first, static_cast<std::size_t>(std::max(1, limits_.threads))));
    return enter(lock, folderPath);
}

// The scan goes on to the next folder of its order: the one known next here, unless the scan
// names another (it then walks from there as from a new start).
OpenedListing PrefetchingDirectorySearch::openSubfolder(const std::string& folderPath,
                                                        std::size_t parentLength) {
    std::unique_lock lock(mutex_);
    if (!order_.empty()) {
        leaveCurrent();
    }
    // The folders above are the scan's own: only the name is new.
    const std::string* name = order_.empty() ? nullptr : &order_.front()->path->name;
    if (name == nullptr || folderPath.size() != parentLength + name->size() + 1 ||
        folderPath.compare(parentLength, name->size(), *name) != 0) {
        lock.unlock();
        return open(folderPath);
    }
    return enter(lock, folderPath);
}

void PrefetchingDirectorySearch::endWalk() {
    stopWalk();
    pattern_ = nullptr;
}

std::string PrefetchingDirectorySearch::currentDirectory() {
    Result<std::string> folder = currentFolder();
    return folder.ok() ? folder.value() : std::string(".");
}

PrefetchingDirectorySearch::Counts PrefetchingDirectorySearch::counts() const {
    const std::lock_guard lock(mutex_);
    return counts_;
}

// Queued work is dropped, the calls in flight are awaited (each worker ends after its job),
// then the descriptors the walk holds are closed.
void PrefetchingDirectorySearch::stopWalk() {
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    workReady_.notify_all();
    scanWaits_.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::lock_guard lock(mutex_);
    if (!threads.empty()) {
        BRELK_DEBUG(Search) << "walk ended: " << counts_.foldersListed << " folders listed, "
                            << counts_.filesLookedUp << " files looked up, " << counts_.openedByPath
                            << " opened by path, " << counts_.threadsStarted << " threads, at most "
                            << counts_.mostOpenFolders << " folders open";
    }
    for (const FolderPtr& folder : openFolders_) {
        folder->fd.reset();
    }
    openFolders_.clear();
    order_.clear();
    descriptors_ = 0;
    entriesAhead_ = 0;
    ++walk_;
}

// Waits until the scan's next folder, `folderPath`, is open (or known not to open).
OpenedListing PrefetchingDirectorySearch::enter(std::unique_lock<std::mutex>& lock,
                                                const std::string& folderPath) {
    const FolderPtr folder = order_.front();
    // Workers idle at the window's end are woken once it moved on by a stretch, not for each
    // folder: a wake-up costs more than the few calls a small folder needs.
    if (++windowMoves_ >= std::max<std::size_t>(1, limits_.windowFolders / 8)) {
        windowMoves_ = 0;
        wakeWorkers(idleWorkers_);
    }
    awaitScan(lock, [&] { return folder->opened() || folder->state == Folder::State::Failed; });
    if (folder->state == Folder::State::Failed) {
        BRELK_DEBUG(Search) << "folder left unread (errno " << folder->error << "): " << folderPath;
        return unreadFolder(folder->error, folderPath);
    }
    return OpenedListing::success(std::make_unique<Listing>(*this, folder));
}

int PrefetchingDirectorySearch::listingError(const Folder& folder) const {
    const std::lock_guard lock(mutex_);
    return folder.error;
}

// The scan is done with the first folder of the order: what was read ahead of it and not taken
// is dropped.
void PrefetchingDirectorySearch::leaveCurrent() {
    const FolderPtr folder = order_.front();
    order_.pop_front();
    for (const auto& block : folder->blocks) {
        entriesAhead_ -= block->entries.size();
    }
    folder->blocks.clear();
    folder->lookUps.clear();
    if (folder->state == Folder::State::Reading) {
        folder->state = Folder::State::Abandoned;
    } else if (folder->state == Folder::State::Waiting) {
        folder->state = Folder::State::Listed;
    }
    folder->unopenedChildren -= folder->children.size();
    folder->children.clear();
    closeIfUnneeded(folder);
}

bool PrefetchingDirectorySearch::takeBlock(Folder& folder, std::shared_ptr<EntryBlock>& block) {
    std::unique_lock lock(mutex_);
    awaitScan(lock,
              [&] { return !folder.blocks.empty() || folder.listed() || folder.walk != walk_; });
    if (folder.blocks.empty() || folder.walk != walk_) {
        return false;
    }
    block = std::move(folder.blocks.front());
    folder.blocks.pop_front();
    const bool wasFull = entriesAhead_ >= limits_.entriesAhead;
    entriesAhead_ -= block->entries.size();
    if (wasFull || !folder.listed()) {
        wakeWorkers(1); // room for more, or the next block of this folder
    }
    return true;
}

bool PrefetchingDirectorySearch::awaitFacts(const Folder& folder, const EntryBlock& block,
                                            std::size_t index) {
    std::unique_lock lock(mutex_);
    awaitScan(lock, [&] {
        return block.ready[index].load(std::memory_order_acquire) || folder.walk != walk_;
    });
    return block.ready[index].load(std::memory_order_acquire);
}

// Wakes as many idle workers as there are new jobs: each wake-up costs both cores time, and a
// worker that finds nothing to do only sleeps again.
void PrefetchingDirectorySearch::wakeWorkers(std::size_t jobs) {
    for (std::size_t i = 0; i < std::min(jobs, idleWorkers_); ++i) {
        workReady_.notify_one();
    }
}

void PrefetchingDirectorySearch::startThreads(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        threads_.emplace_back([this] { work(); });
        ++counts_.threadsStarted;
    }
}

void PrefetchingDirectorySearch::work() {
    LocalDates dates; // its cache is per thread
    std::vector<char> buffer(kBufferBytes);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        Job job;
        if (!takeJob(job)) {
            ++idleWorkers_;
            workReady_.wait(lock);
            --idleWorkers_;
            continue;
        }
        lock.unlock();
        runJob(job, dates, buffer);
        lock.lock();
        finishJob(job);
    }
}

// The earliest work within the window: a folder's look-ups before the next block of its listing,
// so that the scan, which takes them in that order, waits the least.
bool PrefetchingDirectorySearch::takeJob(Job& job) {
    std::size_t seen = 0;
    // At least the folder the scan waits on, whatever the limits say.
    const std::size_t window = std::max<std::size_t>(1, limits_.windowFolders);
    for (auto at = order_.begin(); at != order_.end() && seen < window; ++at, ++seen) {
        const FolderPtr& folder = *at;
        const bool isCurrent = at == order_.begin();
        if (!folder->opening() &&
            (takeLookUps(folder, isCurrent, job) || takeListingRead(folder, isCurrent, job))) {
            return true;
        }
    }
    return false;
}

bool PrefetchingDirectorySearch::takeLookUps(const FolderPtr& folder, bool isCurrent, Job& job) {
    if (folder->lookUps.empty()) {
        return false;
    }
    if (folder->fd.valid()) {
        ++folder->users;
        job.fd = folder->fd.get();
    } else if (reserveDescriptor(isCurrent)) {
        folder->state = Folder::State::Reopening; // closed, so listed
        job.open = Job::Open::Again;
    } else {
        return false;
    }
    Folder::Batch& batch = folder->lookUps.front();
    job.lookUp = true;
    job.block = std::move(batch.block);
    job.begin = batch.begin;
    job.end = batch.end;
    folder->lookUps.pop_front();
    ++folder->lookUpsInFlight;
    job.folder = folder;
    return true;
}

bool PrefetchingDirectorySearch::takeListingRead(const FolderPtr& folder, bool isCurrent,
                                                 Job& job) {
    if (folder->state != Folder::State::Unopened && folder->state != Folder::State::Waiting) {
        return false;
    }
    // Past the cap only the scan's own folder is read, and only when the scan has read all of
    // it that was read.
    if (entriesAhead_ >= limits_.entriesAhead && !(isCurrent && folder->blocks.empty())) {
        return false;
    }
    if (folder->fd.valid()) {
        ++folder->users;
        job.fd = folder->fd.get();
        folder->state = Folder::State::Reading; // held, so Waiting
    } else if (folder->state == Folder::State::Unopened && reserveDescriptor(isCurrent)) {
        folder->state = Folder::State::Opening;
        job.open = Job::Open::First;
        job.parent = folder->parent;
        if (job.parent && job.parent->fd.valid()) {
            job.parentFd = job.parent->fd.get();
            ++job.parent->users;
        }
    } else {
        return false;
    }
    job.folder = folder;
    return true;
}

// A descriptor for the read-ahead: within the cap, or in place of an idle folder that is fully
// listed (one whose files are all looked up first). The scan's own folder may go beyond, so
// the scan never waits on folders further on.
bool PrefetchingDirectorySearch::reserveDescriptor(bool isCurrent) {
    if (descriptors_ >= openCap_ && !closeIdleFolder() && !isCurrent) {
        return false;
    }
    ++descriptors_;
    return true;
}

// Closes an idle folder that is fully listed, one whose files are all looked up first; false
// when there is none.
bool PrefetchingDirectorySearch::closeIdleFolder() {
    Folder* idle = nullptr;
    for (const FolderPtr& held : openFolders_) {
        if (held->users == 0 && held->listed() &&
            (idle == nullptr || (!idle->lookUps.empty() && held->lookUps.empty()))) {
            idle = held.get();
        }
    }
    if (idle == nullptr) {
        return false;
    }
    closeFolder(*idle);
    return true;
}

void PrefetchingDirectorySearch::runJob(Job& job, LocalDates& dates,
                                        std::vector<char>& buffer) const {
    Folder& folder = *job.folder;
    const auto start = std::chrono::steady_clock::now();
    if (job.open == Job::Open::First) {
        // The listing said this is a folder: a link put in its place is not followed.
        job.fd = job.parentFd >= 0 ? ::openat(job.parentFd, folder.path->name.c_str(),
                                              O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)
                                   : openFolder(folder.path->fullPath(),
                                                folder.root ? O_RDONLY : O_RDONLY | O_NOFOLLOW);
        job.error = job.fd < 0 ? errno : 0;
        ++job.calls;
    } else if (job.open == Job::Open::Again) {
        // Only to look files up: a bare handle, which needs no read permission.
        job.fd = openFolder(folder.path->fullPath(), O_PATH | O_NOFOLLOW);
        job.error = job.fd < 0 ? errno : 0;
        ++job.calls;
    }
    // Without a descriptor to spare, the look-ups wait for one (finishJob).
    if (job.lookUp && !outOfDescriptors(job.error)) {
        EntryBlock& block = *job.block;
        for (std::size_t i = job.begin; i < job.end; ++i) {
            if (block.entries[i].wanted) {
                if (job.fd >= 0) {
                    block.entries[i].facts = lookUpFile(job.fd, block.name(i), dates);
                    ++job.lookedUp;
                } else if (job.error != ENOENT) {
                    // The folder is there, its files can't be asked: not taken for gone.
                    block.entries[i].facts.kind = InspectedKind::Unreadable;
                    block.entries[i].facts.error = job.error;
                }
                block.ready[i].store(true, std::memory_order_release);
            }
        }
    }
    job.calls += job.lookedUp;
    job.spent = std::chrono::steady_clock::now() - start;
    if (job.lookUp || job.fd < 0) {
        return;
    }
    // Calls go on while a whole record still fits, so that a small folder is read to its end,
    // and its subfolders known, in one job.
    std::size_t read = 0;
    while (buffer.size() - read >= kLargestRecord) {
        const ssize_t more = ::getdents64(job.fd, buffer.data() + read, buffer.size() - read);
        if (more <= 0) {
            job.error = more < 0 ? errno : 0;
            job.ended = true;
            break;
        }
        read += static_cast<std::size_t>(more);
    }
    if (read == 0) {
        return;
    }
    auto block = std::make_shared<EntryBlock>();
    block->records.assign(buffer.data(), buffer.data() + read);
    for (std::size_t at = 0; at < read;) {
        const auto* record = reinterpret_cast<const dirent64*>(block->records.data() + at);
        EntryBlock::Entry entry;
        entry.offset = static_cast<std::uint32_t>(at);
        entry.kind = entryKindOf(job.fd, *record);
        entry.wanted = (entry.kind == EntryKind::RegularFile || entry.kind == EntryKind::Link) &&
                       (pattern_ == nullptr || pattern_->matches(record->d_name));
        block->entries.push_back(entry);
        at += record->d_reclen;
    }
    block->ready = std::make_unique<std::atomic<bool>[]>(block->entries.size());
    job.block = std::move(block);
}

void PrefetchingDirectorySearch::finishJob(Job& job) {
    Folder& folder = *job.folder;
    std::size_t newJobs = 0;
    if (job.open != Job::Open::No) {
        finishOpen(job);
    } else {
        --folder.users;
    }
    if (job.lookUp) {
        --folder.lookUpsInFlight;
        counts_.filesLookedUp += static_cast<long>(job.lookedUp);
        if (outOfDescriptors(job.error)) {
            if (job.retry) {
                folder.lookUps.push_front(Folder::Batch{job.block, job.begin, job.end});
                ++newJobs;
            } else {
                giveUpLookUps(job);
            }
        }
    } else if (folder.state == Folder::State::Abandoned) {
        folder.state = Folder::State::Listed;
    } else if (folder.state == Folder::State::Reading) {
        folder.state = Folder::State::Waiting;
        if (job.block) {
            newJobs += publishBlock(job);
        }
        if (job.ended) {
            folder.error = job.error;
            newJobs += endListing(job.folder);
        } else {
            ++newJobs; // the listing's next block
        }
    }
    noteCallTime(job);
    closeIfUnneeded(job.folder);
    if (scanWaiting_) {
        scanWaits_.notify_one();
    }
    // This worker takes one of the new jobs itself.
    wakeWorkers(newJobs > 0 ? newJobs - 1 : 0);
}

void PrefetchingDirectorySearch::finishOpen(Job& job) {
    Folder& folder = *job.folder;
    if (job.open == Job::Open::Again || (job.parentFd < 0 && !folder.root)) {
        ++counts_.openedByPath;
    }
    if (job.fd >= 0) {
        folder.fd.reset(job.fd);
        openFolders_.push_back(job.folder);
        counts_.mostOpenFolders = std::max(counts_.mostOpenFolders, openFolders_.size());
    } else {
        --descriptors_;
        job.retry = waitsForDescriptor(job);
    }
    if (job.open != Job::Open::First) {
        folder.state = Folder::State::Listed; // from Reopening
        return;
    }
    if (job.parent && job.parentFd >= 0) {
        --job.parent->users;
    }
    if (job.retry) {
        folder.state = Folder::State::Unopened; // opened once a descriptor is free
        return;
    }
    // Opened, its first block is read by this job and taken in by finishJob.
    folder.state = job.fd >= 0 ? Folder::State::Reading : Folder::State::Failed;
    folder.error = job.error;
    folder.parent.reset();
    if (job.parent) {
        --job.parent->unopenedChildren;
        closeIfUnneeded(job.parent);
    }
}

// An open that found no descriptor left (the rest of the program took more than the walk left
// it): the cap comes down to what the walk holds, and the work waits for a descriptor. The
// folder the scan waits for waits only when one of the walk's could be closed for it; else the
// open fails and the scan reports the folder.
bool PrefetchingDirectorySearch::waitsForDescriptor(const Job& job) {
    if (!outOfDescriptors(job.error)) {
        return false;
    }
    openCap_ = std::max<std::size_t>(1, descriptors_);
    const bool current = !order_.empty() && order_.front() == job.folder;
    return !current || closeIdleFolder();
}

// The look-ups of a batch that got no descriptor: its files read as unreadable, for the reason.
void PrefetchingDirectorySearch::giveUpLookUps(const Job& job) {
    EntryBlock& block = *job.block;
    for (std::size_t i = job.begin; i < job.end; ++i) {
        if (block.entries[i].wanted) {
            block.entries[i].facts.kind = InspectedKind::Unreadable;
            block.entries[i].facts.error = job.error;
            block.ready[i].store(true, std::memory_order_release);
        }
    }
}

// A block read: its files queued for look-up and its subfolders noted.
std::size_t PrefetchingDirectorySearch::publishBlock(Job& job) {
    const FolderPtr& folder = job.folder;
    EntryBlock& block = *job.block;
    entriesAhead_ += block.entries.size();
    const std::size_t batch = slow_ ? kSlowBatch : kLocalBatch;
    std::size_t wanted = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < block.entries.size(); ++i) {
        const EntryBlock::Entry& entry = block.entries[i];
        if (entry.wanted && ++wanted % batch == 0) {
            folder->lookUps.push_back(Folder::Batch{job.block, begin, i + 1});
            begin = i + 1;
        }
        const char* name = block.name(i);
        if (entry.kind == EntryKind::Folder && name[0] != '.') {
            auto child = std::make_shared<Folder>();
            child->path = std::make_shared<PathNode>(name, folder->path);
            child->walk = folder->walk;
            child->parent = folder;
            folder->children.push_back(std::move(child));
            ++folder->unopenedChildren;
        }
    }
    if (wanted % batch != 0) {
        folder->lookUps.push_back(Folder::Batch{job.block, begin, block.entries.size()});
    }
    folder->blocks.push_back(std::move(job.block));
    return folder->lookUps.size();
}

// The listing has ended: its subfolders join the order right after it, as the scan will enter
// them.
std::size_t PrefetchingDirectorySearch::endListing(const FolderPtr& folder) {
    folder->state = Folder::State::Listed;
    ++counts_.foldersListed;
    const auto place = std::find(order_.begin(), order_.end(), folder);
    order_.insert(std::next(place), folder->children.begin(), folder->children.end());
    const std::size_t found = folder->children.size();
    folder->children.clear();
    return found;
}

// Three jobs in a row whose calls were slow (SlowDisk): the disk is slow, and more calls at
// once shorten the walk.
void PrefetchingDirectorySearch::noteCallTime(const Job& job) {
    if (job.calls == 0 || slow_) {
        return;
    }
    const bool slowJob = SlowDisk::slowCalls(job.spent, job.calls);
    slowJobsInARow_ = slowJob ? slowJobsInARow_ + 1 : 0;
    if (slowJobsInARow_ >= kSlowJobsToWiden && !stopping_) {
        slow_ = true;
        const auto all = static_cast<std::size_t>(std::max(1, limits_.threads));
        BRELK_DEBUG(Search) << "slow disk: " << kSlowJobsToWiden
                            << " slow jobs in a row, the read-ahead widens to " << all
                            << " threads";
        startThreads(all - std::min(all, threads_.size()));
    }
}

// Closes the folder's descriptor once nothing more will need it.
void PrefetchingDirectorySearch::closeIfUnneeded(const FolderPtr& folder) {
    if (folder->fd.valid() && folder->users == 0 && folder->listed() && folder->lookUps.empty() &&
        folder->lookUpsInFlight == 0 && folder->unopenedChildren == 0) {
        const bool wasFull = descriptors_ >= openCap_;
        closeFolder(*folder);
        if (wasFull) {
            wakeWorkers(1); // a descriptor free
        }
    }
}

void PrefetchingDirectorySearch::closeFolder(Folder& folder) {
    folder.fd.reset();
    --descriptors_;
    const auto held = std::find_if(openFolders_.begin(), openFolders_.end(),
                                   [&](const FolderPtr& each) { return each.get() == &folder; });
    *held = std::move(openFolders_.back());
    openFolders_.pop_back();
}

} // namespace brelk
