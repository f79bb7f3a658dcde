#pragma once

#include "core/result.h"
#include "platform/posix/file_descriptor.h"
#include "platform/transfer/file_system_traits.h"
#include "platform/posix/kept_folder.h"
#include "platform/transfer/keyed_jobs.h"
#include "platform/transfer/name_placement.h"
#include "platform/transfer/source_folders.h"
#include "platform/transfer/transfer_observer.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace brelk {

// Moments of a transfer a test may act at, as someone else on a shared disk could.
enum class TransferStep {
    DataWritten,         // a temporary holds the file's data and metadata
    BeforePlacing,       // the group's data is on disk; the file is about to get its name
    BeforeRemovingSource // the copy's name is on disk; the moved source is about to go
};

// Copies and moves files into folders as a group that is made durable at once, so that a
// power cut or an unplugged disk never costs a file and a sort pays for one sync per group and
// file system instead of one per file.
//
// stage() writes each file's data under a hidden temporary in its destination folder (an
// unnamed O_TMPFILE where the file system has it), with its metadata; a move within one file
// system is a rename and happens at once. commit() then, for the files staged so far:
//   1. syncs each destination file system once: the data is on disk;
//   2. gives each file its final name in the order staged, never replacing a name ("name
//      (2).ext" for a taken one), after checking that the temporary is still the file written;
//   3. for moves between file systems, syncs again (the names are on disk) and removes each
//      source that is still the file that was copied (device, inode, size, mtime, ctime) and
//      whose copy's name still holds the file written.
// Whatever stands under a final name is therefore whole, and a source goes only once its copy
// would survive a crash. A group destroyed before its commit removes its temporaries and
// leaves every source where it was.
//
// On a slow disk (a NAS, where every call is a round trip) the work is spread over threads:
// the data of small copies is written to their temporaries side by side, moves within one
// mount are checked and renamed side by side, and so are the commit's placements. Files whose
// names could meet (one destination folder, one collisionFamily) still get them one at a time
// in the order staged, so the names come out as without threads.
class TransferGroup {
public:
    // What became of one file: its final path, or why it failed. `identical`: the file was
    // not written because its identical twin stands at that path already.
    struct Outcome {
        std::string source;
        Result<std::string> result;
        bool identical = false;
    };

    // When threads are used: once files are seen to take long (WhenSlow, the default), or
    // always, or never (tests).
    enum class Threads { WhenSlow, Always, Never };

    TransferGroup();
    ~TransferGroup();
    TransferGroup(const TransferGroup&) = delete;
    TransferGroup& operator=(const TransferGroup&) = delete;

    // Stages `source` for the open folder `folderFd`, whose path is `folderPath`. A failure
    // found now (no such file, no room, cancelled in the progress window) comes back at once,
    // with nothing left behind; otherwise the outcome comes from takeFinished() after a commit.
    // With `skipIdentical`, a file whose twin (same size, same bytes) stands under its name or
    // that name's "(n)" series is not written again; a moved source then goes at the commit,
    // once the twin is on disk.
    Status stage(const std::string& source, const KeptFolder& folder, const std::string& folderPath,
                 TransferMode mode, TransferObserver* observer = nullptr,
                 bool skipIdentical = false);
    // The same for a folder whose identity is not known yet.
    Status stage(const std::string& source, int folderFd, const std::string& folderPath,
                 TransferMode mode, TransferObserver* observer = nullptr,
                 bool skipIdentical = false);
    // Enough is staged that the group should be committed now.
    bool due() const;
    bool empty() const { return staged_.empty() && posted_ == 0; }
    void commit();
    // The outcomes of every file finished since the last call: in the order staged, but for a
    // file handled on a thread, whose outcome comes when it is done (a failure may then come
    // some files later).
    std::vector<Outcome> takeFinished();

    void setThreads(Threads use) { threadUse_ = use; }
    // Tests act at the given moments through this; `path` is the temporary's or the source's.
    // A group with a hook uses no threads, so that the moments come in order.
    void setHook(std::function<void(TransferStep, const std::string& path)> hook) {
        hook_ = std::move(hook);
    }

private:
    struct Staged;
    struct Disk;

    // The source's folder (opened, kept from file to file) and its name there: a file is
    // then one look-up away, not a walk of its whole path.
    Result<SourceRef> referTo(const std::string& path);
    Disk& diskOf(std::size_t folder);
    // The folder's place in folders_, kept open for the commit.
    Result<std::size_t> folderIndex(const KeptFolder& folder);
    Status stageCopy(const std::string& source, std::size_t folder, const std::string& folderPath,
                     TransferMode mode, TransferObserver* observer, bool skipIdentical);
    Status stageMove(const std::string& source, std::size_t folder, const std::string& folderPath,
                     TransferObserver* observer, bool skipIdentical);
    // Writes the source's data and metadata to a new temporary for `staged`; on failure,
    // nothing is left behind.
    Status writeData(Staged& staged, int from, int folderFd, Disk& disk, bool keepsModes,
                     TransferObserver* observer);
    // A move within one mount, checked and renamed on a thread.
    Status postMove(const std::string& source, std::size_t folder, const std::string& folderPath);
    // The key of the jobs that give names in `folder` like `name`.
    std::string placementKey(std::size_t folder, const std::string& name);
    // Whether to hand work to threads; switches them on once files are seen to be slow.
    bool threaded();
    void timeStage(std::chrono::steady_clock::duration took);
    void finish(Outcome outcome);
    // With an identical twin of the open `source` in its folder, `staged` is finished (a copy)
    // or staged for the removal of its source (a move) and true is returned.
    bool stageIfTwin(Staged& staged, int source);
    Result<std::string> place(Staged& staged);
    void removeSource(Staged& staged, Outcome& outcome);
    void discard();
    void hook(TransferStep step, const std::string& path) const {
        if (hook_) {
            hook_(step, path);
        }
    }

    // A deque: a file's data is written on a thread while more files are staged.
    std::deque<Staged> staged_;
    std::mutex finishedMutex_; // threads add to finished_
    std::vector<Outcome> finished_;
    // The destination folders of staged files, kept open (by device and inode) for the commit.
    std::vector<std::pair<KeptFolder, FileDescriptor>> folders_;
    std::map<dev_t, Disk> disks_;
    std::map<dev_t, bool> sourceModes_; // whether a source's disk keeps modes
    std::uint64_t stagedBytes_ = 0;
    std::function<void(TransferStep, const std::string&)> hook_;
    SourceFolders sourceFolders_;
    Threads threadUse_ = Threads::WhenSlow;
    std::size_t posted_ = 0; // moves handed to threads since the last commit
    std::size_t timedFiles_ = 0;
    std::chrono::steady_clock::duration timed_{};
    // Last, so that it goes first: its threads finish before what they use.
    std::unique_ptr<KeyedJobs> jobs_;
};

} // namespace brelk
