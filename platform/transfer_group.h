#pragma once

#include "core/result.h"
#include "platform/file_descriptor.h"
#include "platform/file_system_traits.h"
#include "platform/kept_folder.h"
#include "platform/name_placement.h"
#include "platform/source_folders.h"
#include "platform/transfer_observer.h"

#include <functional>
#include <map>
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
class TransferGroup {
public:
    // What became of one file: its final path, or why it failed. `identical`: the file was
    // not written because its identical twin stands at that path already.
    struct Outcome {
        std::string source;
        Result<std::string> result;
        bool identical = false;
    };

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
    bool empty() const { return staged_.empty(); }
    void commit();
    // The outcomes of every file finished since the last call, in the order staged.
    std::vector<Outcome> takeFinished();

    // Tests act at the given moments through this; `path` is the temporary's or the source's.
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

    std::vector<Staged> staged_;
    std::vector<Outcome> finished_;
    // The destination folders of staged files, kept open (by device and inode) for the commit.
    std::vector<std::pair<struct stat, FileDescriptor>> folders_;
    std::map<dev_t, Disk> disks_;
    std::map<dev_t, bool> sourceModes_; // whether a source's disk keeps modes
    std::uint64_t stagedBytes_ = 0;
    std::function<void(TransferStep, const std::string&)> hook_;
    SourceFolders sourceFolders_;
};

} // namespace brelk
