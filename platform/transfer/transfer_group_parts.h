// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the files of TransferGroup share, and nothing else includes.
#include "platform/transfer/source_file.h"
#include "platform/transfer/transfer_group.h"

#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace brelk {

// A thousand small files or half a gigabyte: a sync per group costs little next to its files,
// and a crash loses no more than one group's work (never a file).
inline constexpr std::size_t kGroupFiles = 1000;
inline constexpr std::uint64_t kGroupBytes = 512u << 20;
// The destination folders kept open while no file waits in them; fewer under a low limit on
// open files (a quarter of the budget), where each is a descriptor a group's copy needs.
inline constexpr std::size_t kKeptGroupFolders = 256;
std::size_t keptGroupFolders();

// What the group knows of one destination file system.
struct TransferGroup::Disk {
    FileSystemTraits traits;
    NamePlacer placer;
    // O_TMPFILE works: tried once when the disk is first met, and given up should it fail later.
    std::atomic<bool> unnamedTemporaries = true;
    FileDescriptor folder; // a folder on the disk, for the sync at the end of a sort
};

// Whether an O_TMPFILE open that failed with `error` says the disk has no unnamed temporaries.
bool meansNoUnnamedTemporaries(int error);
// Whether a disk has unnamed temporaries, tried in its folder `folderFd`: true where the try
// fails for another reason (a read-only disk), which the file's own open then reports.
bool holdsUnnamedTemporaries(int folderFd);

// One file between stage() and the end of its commit.
struct TransferGroup::Staged {
    // What the group holds for the file. Only two changes happen:
    //   Data -> Failed: its data could not be written on a thread, or the group stopped
    //     before that began, or a copy's identical twin was found there (its outcome given
    //     there, nothing left behind); the commit, which waits for the threads first, passes
    //     it by.
    //   Twin is set when staged and never changes: nothing was written, an identical twin
    //     stands at finalName, and only a move's source is left to remove.
    // A file in Data has its data in `data` (unnamed) or under `temporary`, or on its way there
    // on a thread; the commit gives it finalName.
    // Once its data is handed to a job, `holds`, `data`, `temporary`, `written` and `sourceInfo`
    // are the job's until the threads are waited for (waitForThreads, KeyedJobs::wait): the
    // calling thread reads only the other fields meanwhile.
    enum class Holds { Data, Twin, Failed };

    std::string source;
    std::size_t row = 0;    // StageRequest::row
    std::size_t folder = 0; // index into folders_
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
};

// A small copy's data, to be written to its temporary on a thread.
struct TransferGroup::DataJob {
    Staged* staged;
    SourceHandle source;
    FileDescriptor from; // the source opened, or else opened on the thread through its handle
    int folderFd;
    Disk* disk;
    bool keepsModes;
    // A copy that skips identical twins: the name whose "(n)" series is looked through first,
    // on the thread (empty: none is looked for), and the folder's disk for the twin's outcome.
    std::string twinName{};
    dev_t device = 0;
};

// A file about to be moved, as the look-up of its name found it: `linkInfo` is the name itself
// (a link is moved as a link), `fileInfo` what it leads to.
struct TransferGroup::MovedFile {
    struct stat linkInfo {};
    struct stat fileInfo {};
};

std::string joinPath(const std::string& folder, const std::string& name);

// Syncs each file system through its folder (device: descriptor); 0 or the errno of each.
std::map<dev_t, int> syncFileSystems(const std::map<dev_t, int>& folders);

// A group committed by commitSoon(): its files wait for their sync, which runs on a thread of
// its own, before they get their names.
struct TransferGroup::Pending {
    std::deque<Staged> staged;
    std::vector<std::pair<KeptFolder, FileDescriptor>> folders;
    std::map<std::string, std::size_t> pathFolders;
    std::uint64_t stagedBytes = 0;
    std::future<std::map<dev_t, int>> synced;
    // The earlier groups' names that sync covers: it began after they were given.
    std::vector<TransferGroup::Unconfirmed> covered;
};

// A call that failed while a file was given a place in `folderFd`, when the folder itself was
// removed: the failure then names the folder, not the file, which is still where it was.
Failure whenFolderRemoved(Failure why, int folderFd, const std::string& folderPath);

// FAT through FUSE stamps a file with the current time when it is renamed: there the times are
// given again under the final name.
void keepTimesAfterRename(const FileSystemTraits& traits, int folderFd, const std::string& name,
                          const struct stat& info);

// Looks up the name to move: a link to a file is moved itself, as mv does; anything but a file
// (or a link to one) fails.
Result<TransferGroup::MovedFile> lookUpMoved(int folder, const std::string& name);

} // namespace brelk
