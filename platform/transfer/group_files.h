// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The files a TransferGroup holds between stage() and the end of their commit, the destination
// folders and disks they go to, and what the group's parts (stager, mover, commit pipeline,
// pool) share besides: private to platform/transfer/.
#include "core/file_stamp.h"
#include "core/metadata_loss.h"
#include "core/result.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/kept_folder.h"
#include "platform/transfer/file_system_traits.h"
#include "platform/transfer/name_placement.h"
#include "platform/transfer/source_file.h"
#include "platform/transfer/transfer_group.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace brelk {

class TransferPool;

// A thousand small files or half a gigabyte: a sync per group costs little next to its files,
// and a crash loses no more than one group's work (never a file).
inline constexpr std::size_t kGroupFiles = 1000;
// Names given by renames within a disk that wait for one sync: they hold no descriptor and
// little memory, and a sync of a busy disk costs as much as thousands of renames.
inline constexpr std::size_t kUnconfirmedRenames = 10000;
inline constexpr std::uint64_t kGroupBytes = 512u << 20;
// The destination folders kept open while no file waits in them; fewer under a low limit on
// open files (a quarter of the budget), where each is a descriptor a group's copy needs.
inline constexpr std::size_t kKeptGroupFolders = 256;
std::size_t keptGroupFolders();

// What the group knows of one destination file system. Made on the calling thread when the disk
// is first met and never removed while the group lives: a job may hold it by reference.
struct GroupDisk {
    FileSystemTraits traits;
    NamePlacer placer; // safe from several threads
    // O_TMPFILE works: tried once when the disk is first met, and given up should it fail later
    // (on any thread, hence atomic).
    std::atomic<bool> unnamedTemporaries = true;
    FileDescriptor folder; // a folder on the disk, for the sync at the end of a sort
};

// Whether an O_TMPFILE open that failed with `error` says the disk has no unnamed temporaries.
bool meansNoUnnamedTemporaries(int error);
// Whether a disk has unnamed temporaries, tried in its folder `folderFd`: true where the try
// fails for another reason (a read-only disk), which the file's own open then reports.
bool holdsUnnamedTemporaries(int folderFd);

// One file between stage() and the end of its commit.
struct StagedFile {
    // What the group holds for the file. Only two changes happen:
    //   Data -> Failed: its data could not be written on a thread, or the group stopped
    //     before that began, or a copy's identical twin was found there (its outcome given
    //     there, nothing left behind); the commit, which waits for the threads first, passes
    //     it by.
    //   Twin is set when staged and never changes: nothing was written, an identical twin
    //     stands at finalName, and only a move's source is left to remove.
    // A file in Data has its data in `data` (unnamed) or under `temporary`, or on its way there
    // on a thread; the commit gives it finalName.
    // Hand-off: once its data is handed to a job (TransferStager::postData), `holds`, `data`,
    // `temporary`, `written`, `sourceInfo` and `metadataLoss` are the job's until the threads
    // are waited for (CommitPipeline::waitForThreads, TransferPool::wait): the calling thread
    // reads only the other fields meanwhile. When the commit names files on threads, each job
    // owns the files of its list (`temporary`, `finalName`, `placed`) until the calling thread
    // has waited for it.
    enum class Holds { Data, Twin, Failed };

    std::string source;
    std::size_t row = 0;    // StageRequest::row
    std::size_t folder = 0; // index into GroupFiles::folders
    std::string folderPath;
    std::string name;                    // the name it should get
    bool exactName = false;              // that name or none
    std::optional<std::size_t> nameLike; // StageRequest::nameLike
    bool followed = false;               // StageRequest::followed
    bool likeTaken = false;              // Outcome::nameLikeTaken
    Holds holds = Holds::Data;
    // A move whose source goes after the commit: between disks, or onto an identical twin.
    bool removesSource = false;
    // The temporary: an unnamed one open for writing, or a bare handle (O_PATH) of a named one
    // once written, held until the group is done: it keeps its inode number on a FUSE disk.
    FileDescriptor data;
    std::string temporary;     // the named temporary, empty for an unnamed one
    struct stat written {};    // the temporary's identity (or the twin's)
    struct stat sourceInfo {}; // the source as copied
    // The source's device and inode as staged, for the calling thread at any time: a job that
    // opens the source updates sourceInfo.
    std::pair<dev_t, ino_t> sourceId{};
    std::string finalName;
    // The copy just after it got finalName: the journal's record of what the sort left.
    std::optional<FileStamp> placed;
    // What of the source's metadata its data's copy did not get (the job's, as `data` is).
    MetadataLoss metadataLoss{};
    bool digest = false;                        // StageRequest::digest
    std::optional<ContentDigest> contentDigest; // of the data written, when asked for
};

// The files being staged and the destination folders they go to. The calling thread's: the
// jobs reach a file only through the pointer they were given (StagedFile's hand-off), and a
// folder only through its descriptor. A deque: a file's data is written on a thread while more
// files are staged, and swap() moves none of its elements.
struct GroupFiles {
    std::deque<StagedFile> staged;
    // The destination folders of staged files, kept open (by device and inode) for the commit.
    std::vector<std::pair<KeptFolder, FileDescriptor>> folders;
    std::map<std::string, std::size_t> pathFolders; // the folder last staged for under a path
    std::uint64_t stagedBytes = 0;

    int folderFd(std::size_t folder) const { return folders[folder].second.get(); }
    dev_t device(std::size_t folder) const { return folders[folder].first.info.st_dev; }
    // The folder's place in `folders`, kept open for the commit.
    Result<std::size_t> folderIndex(const KeptFolder& folder);
    // Whether files wait for `folder` (staged, not yet named there).
    bool waitsFor(std::size_t folder) const;
    // Staged files whose folder is no longer at its path are given the path it has now.
    void followMovedFolders();
    // A folder on each file system the staged files are on, for its sync.
    std::map<dev_t, int> foldersToSync() const;
    // Removes what the staged files left (their named temporaries) and forgets them; their
    // descriptors are closed on `pool`'s threads where it runs. The jobs must be done with them.
    void discard(TransferPool& pool);
    void swap(GroupFiles& other) noexcept;
};

// The destination disks met in the group's life, by device.
struct GroupDisks {
    std::map<dev_t, GroupDisk> byDevice;

    // The disk of `files`' folder `folder`, looked at when first met (calling thread only).
    GroupDisk& of(const GroupFiles& files, std::size_t folder);
    // A disk met already: safe on a job while the calling thread waits for it.
    GroupDisk& at(dev_t device) { return byDevice.at(device); }
    // Whether a disk of the group has no unnamed temporaries.
    bool namedTemporaries() const;
};

// The key of the jobs that give names in `folder` like `name`: one key's jobs run in order.
std::string placementKey(GroupDisks& disks, const GroupFiles& files, std::size_t folder,
                         const std::string& name);

// The moments a test acts at (TransferGroup::setHook); a group with one uses no threads.
struct GroupHook {
    std::function<void(TransferStep, const std::string&)> act;

    bool set() const { return act != nullptr; }
    void operator()(TransferStep step, const std::string& path) const {
        if (act) {
            act(step, path);
        }
    }
};

// A file about to be moved, as the look-up of its name found it: `linkInfo` is the name itself
// (a link is moved as a link), `fileInfo` what it leads to.
struct MovedFile {
    struct stat linkInfo {};
    struct stat fileInfo {};
};

std::string joinPath(const std::string& folder, const std::string& name);

// The source's folder (opened, kept from file to file) and its name there: a file is then one
// look-up away, not a walk of its whole path.
Result<SourceRef> locateSource(SourceFolders& folders, const std::string& path);

// Syncs each file system through its folder (device: descriptor); 0 or the errno of each.
std::map<dev_t, int> syncFileSystems(const std::map<dev_t, int>& folders);

// A call that failed while a file was given a place in `folderFd`, when the folder itself was
// removed: the failure then names the folder, not the file, which is still where it was.
Failure whenFolderRemoved(Failure why, int folderFd, const std::string& folderPath);

// FAT through FUSE stamps a file with the current time when it is renamed: there the times are
// given again under the final name.
void keepTimesAfterRename(const FileSystemTraits& traits, int folderFd, const std::string& name,
                          const struct stat& info);

// Looks up the name to move: a link to a file is moved itself, as mv does; anything but a file
// (or a link to one) fails.
Result<MovedFile> lookUpMoved(int folder, const std::string& name);

} // namespace brelk
