// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/posix/file_descriptor.h"
#include "platform/transfer/group_files.h"
#include "platform/transfer/source_file.h"
#include "platform/transfer/transfer_group.h"

#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace brelk {

class GroupOutcomes;
class GroupStop;
class TransferPool;

// A group's copies, and its moves between disks: the source's data and metadata go to a hidden
// temporary in the destination folder (an unnamed O_TMPFILE where the disk has it), which the
// commit pipeline names. A small copy's open and data go to the pool's threads, in batches on a
// local disk.
//
// Hand-off: stageCopy() appends the file to GroupFiles::staged on the calling thread; if its
// data goes to a thread, the job gets the file by pointer and owns its data fields (StagedFile)
// until the pool is waited for. A job's failure, a twin found or a stop seen goes to
// GroupOutcomes. flushData() hands on a batch not yet posted: the commit calls it before it
// waits for the pool.
class TransferStager {
public:
    TransferStager(GroupFiles& files, GroupDisks& disks, GroupOutcomes& outcomes, GroupStop& stop,
                   TransferPool& pool, SourceFolders& sources, const GroupHook& hook)
        : files_(files), disks_(disks), outcomes_(outcomes), stop_(stop), pool_(pool),
          sources_(sources), hook_(hook) {}

    // Stages the request's file for files_.folders[folder]: a failure found now comes back with
    // nothing left behind.
    Status stageCopy(const StageRequest& request, std::size_t folder);
    // A move within one disk onto an identical twin: staged for the removal of its source, and
    // true returned.
    Result<bool> stageMoveOntoTwin(const StageRequest& request, std::size_t folder,
                                   const SourceRef& from);
    // Posts the small copies' data not yet posted.
    void flushData();

private:
    // A small copy's data, to be written to its temporary on a thread.
    struct DataJob {
        StagedFile* staged;
        SourceHandle source;
        FileDescriptor from; // the source opened, or else opened on the thread through its handle
        int folderFd;
        GroupDisk* disk;
        bool keepsModes;
        // A copy that skips identical twins: the name whose "(n)" series is looked through
        // first, on the thread (empty: none is looked for), and the folder's disk for the twin's
        // outcome.
        std::string twinName{};
        dev_t device = 0;
    };

    // The file staged for `request`, as looked up (`info`), before its data.
    StagedFile newStaged(const StageRequest& request, std::size_t folder,
                         const struct stat& info) const;
    // Whether the source's disk keeps modes: looked up once per disk.
    bool sourceKeepsModes(const SourceHandle& source);
    // A small copy handed to a thread; `from` is open when its twin was looked for here.
    Status stageOnThread(const StageRequest& request, StagedFile staged, SourceHandle found,
                         FileDescriptor from, bool keepsModes);
    // With an identical twin of the open `source` in its folder, `staged` is finished (a copy)
    // or staged for the removal of its source (a move) and true is returned.
    bool stageIfTwin(StagedFile& staged, int source);
    // The first time a copy goes into `folder` on a disk without unnamed temporaries, removes
    // the temporaries that dead processes left there (stale_temporaries.h).
    void removeStaleTemporariesOnce(std::size_t folder);
    // Writes the source's data and metadata to a new temporary for `staged`; on failure,
    // nothing is left behind. On the calling thread or a job's.
    Status writeData(StagedFile& staged, int from, int folderFd, GroupDisk& disk, bool keepsModes,
                     TransferObserver* observer);
    void postData(DataJob job);
    // On a data job's thread: one file's open and data.
    void runDataJob(DataJob& job);
    // On a data job's thread: a copy whose identical twin stands in its folder is finished so
    // (true); the source is open.
    bool finishedAsTwin(DataJob& job);

    GroupFiles& files_;
    GroupDisks& disks_;
    GroupOutcomes& outcomes_;
    GroupStop& stop_;
    TransferPool& pool_;
    SourceFolders& sources_;
    const GroupHook& hook_;
    // The stager's own: calling thread only.
    std::map<dev_t, bool> sourceModes_; // whether a source's disk keeps modes
    // The destination folders (device, inode) cleared of stale temporaries in the group's life.
    std::set<std::pair<dev_t, ino_t>> cleanedFolders_;
    std::vector<DataJob> dataBatch_; // small copies' data not yet posted
};

} // namespace brelk
