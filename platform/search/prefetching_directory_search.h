// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/folder_scan.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brelk {

class LocalDates;

// The folder scan's directory search for disks where every call is a round trip (a NAS over SMB
// or NFS): worker threads list the folders the scan will enter next and look up their files
// ahead of it, many calls in flight at once, while the scan takes listings and facts in its own
// order, exactly as the plain search (PosixDirectorySearch) gives them.
//
// Known folders are kept in the scan's depth-first order, a folder's subfolders inserted right
// after it once it is listed; workers take the earliest work among the first `windowFolders`
// of them from the one the scan is in: first the look-ups of a block read, then the next block
// of a listing (one getdents64 buffer, so the scan of a huge folder goes on as it is read).
// Folders are opened relative to their parent's descriptor while it is open, else by path.
// Read ahead are at most `entriesAhead` entries and `openFolders` descriptors, fewer where the
// process may open fewer (folderDescriptorBudget(), taken at each walk's start): at the cap, an
// idle, fully listed folder is closed and opened again by path should it still be needed. The
// folder the scan waits for may always be read, one descriptor and one listing block beyond.
// An open that finds no descriptor left all the same lowers the cap and waits for one; only the
// folder the scan waits for, with none of the walk's to close, fails for it, and the scan then
// reports the folder. No file is taken for gone for want of a descriptor.
//
// On a local disk the calls take a few microseconds: then one thread per core looks up many
// files per job. Once three jobs in a row took over 100 µs a call, all `threads` start and the
// jobs get small. A walk's threads end with it (endWalk(), a new open(), the destructor):
// queued work is dropped, calls in flight are awaited, then every descriptor is closed.
//
// A listing kept past the end of its walk gives the block it holds, then ends. Its inspect()
// answers for the entry its next() gave last.
class PrefetchingDirectorySearch : public DirectorySearch {
public:
    struct Limits {
        int threads = 32;
        int startThreads = 0; // 0: one per core
        std::size_t openFolders = 256;
        std::size_t entriesAhead = 65536;
        std::size_t windowFolders = 256;
    };

    // What the last walk's workers did, to see that the read-ahead took place.
    struct Counts {
        long foldersListed = 0;
        long filesLookedUp = 0;
        long openedByPath = 0; // for want of a descriptor of its parent, or again
        std::size_t mostOpenFolders = 0;
        std::size_t threadsStarted = 0;
    };

    PrefetchingDirectorySearch() : PrefetchingDirectorySearch(Limits{}) {}
    explicit PrefetchingDirectorySearch(const Limits& limits);
    ~PrefetchingDirectorySearch() override;
    PrefetchingDirectorySearch(const PrefetchingDirectorySearch&) = delete;
    PrefetchingDirectorySearch& operator=(const PrefetchingDirectorySearch&) = delete;

    void beginWalk(const WildcardPattern& pattern) override;
    OpenedListing open(const std::string& folderPath) override;
    OpenedListing openSubfolder(const std::string& folderPath, std::size_t parentLength) override;
    void endWalk() override;
    std::string currentDirectory() override;

    Counts counts() const;

    // Called every few tens of milliseconds while the scan waits for a folder or a file its
    // workers have not read yet (a NAS that answers slowly): a window services its events. It
    // must not use the search. Set before a walk.
    void setWhileWaiting(std::function<void()> service) { whileWaiting_ = std::move(service); }

private:
    struct PathNode;
    struct EntryBlock;
    struct Folder;
    struct Job;
    class Listing;
    using FolderPtr = std::shared_ptr<Folder>;

    void stopWalk();
    OpenedListing enter(std::unique_lock<std::mutex>& lock, const std::string& folderPath);
    int listingError(const Folder& folder) const;
    void leaveCurrent();
    bool takeBlock(Folder& folder, std::shared_ptr<EntryBlock>& block);
    bool awaitFacts(const Folder& folder, const EntryBlock& block, std::size_t index);
    void startThreads(std::size_t count);
    void work();
    bool takeJob(Job& job);
    bool takeLookUps(const FolderPtr& folder, bool isCurrent, Job& job);
    bool takeListingRead(const FolderPtr& folder, bool isCurrent, Job& job);
    bool reserveDescriptor(bool isCurrent);
    bool closeIdleFolder();
    bool waitsForDescriptor(const Job& job);
    void giveUpLookUps(const Job& job);
    void runJob(Job& job, LocalDates& dates, std::vector<char>& buffer) const;
    void finishJob(Job& job);
    void finishOpen(Job& job);
    std::size_t publishBlock(Job& job);
    std::size_t endListing(const FolderPtr& folder);
    void wakeWorkers(std::size_t jobs);
    // The scan's thread waits, without spinning, until `ready`; an idle worker is woken first,
    // as the work the scan waits for may be all there is. With whileWaiting_, in slices, told
    // between them without the lock.
    template <class Ready> void awaitScan(std::unique_lock<std::mutex>& lock, Ready ready) {
        if (ready()) {
            return;
        }
        wakeWorkers(1);
        scanWaiting_ = true;
        if (!whileWaiting_) {
            scanWaits_.wait(lock, ready);
        } else {
            while (!scanWaits_.wait_for(lock, kWaitSlice, ready)) {
                lock.unlock();
                whileWaiting_();
                lock.lock();
            }
        }
        scanWaiting_ = false;
    }
    void noteCallTime(const Job& job);
    void closeIfUnneeded(const FolderPtr& folder);
    void closeFolder(Folder& folder);

    // How long the scan waits before whileWaiting_ is told: below what a person notices.
    static constexpr std::chrono::milliseconds kWaitSlice{20};

    const Limits limits_;
    const WildcardPattern* pattern_ = nullptr;
    std::function<void()> whileWaiting_; // the scan's thread alone uses it

    mutable std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable scanWaits_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
    bool scanWaiting_ = false;
    std::size_t idleWorkers_ = 0;
    std::size_t windowMoves_ = 0; // since idle workers were last woken for it
    std::uint64_t walk_ = 0;      // counts the walks, so that a listing knows when its walk ended
    // Folders from the one the scan is in (first) to the last one known, in the scan's order.
    std::list<FolderPtr> order_;
    std::vector<FolderPtr> openFolders_; // folders with an open descriptor
    std::size_t descriptors_ = 0;        // held or being opened
    std::size_t openCap_;                // limits_.openFolders, or fewer
    std::size_t entriesAhead_ = 0;       // listed, not yet taken by the scan
    int slowJobsInARow_ = 0;
    bool slow_ = false;
    Counts counts_;
};

} // namespace brelk
