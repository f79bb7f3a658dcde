// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/transfer/group_files.h"
#include "platform/transfer/transfer_group.h"

#include <string>
#include <sys/stat.h>

namespace brelk {

class CommitPipeline;
class FollowedNames;
class GroupOutcomes;
class GroupStop;
class TransferPool;
class TransferStager;

// A group's moves: a rename within one mount (on the pool's threads where the disk is slow), a
// link made anew on another disk, and otherwise a copy through the stager whose source goes
// after the commit. Names are given in list order: a move into a folder that files still wait
// for first has the commit pipeline give them their names.
//
// It keeps nothing of its own between files. Hand-off: a move posted to a thread takes copies
// of what it needs (its source folder's descriptor, names, paths) and a reference to its
// GroupDisk, which lives as long as the group; its outcome goes to GroupOutcomes, and it counts
// in the pool's moves until the next commit.
class TransferMover {
public:
    TransferMover(GroupFiles& files, GroupDisks& disks, GroupOutcomes& outcomes, GroupStop& stop,
                  TransferPool& pool, SourceFolders& sources, TransferStager& stager,
                  CommitPipeline& commit, FollowedNames& followed)
        : files_(files), disks_(disks), outcomes_(outcomes), stop_(stop), pool_(pool),
          sources_(sources), stager_(stager), commit_(commit), followed_(followed) {}

    // Stages the request's move for files_.folders[folder].
    Status stageMove(const StageRequest& request, std::size_t folder);

private:
    // Whether the move goes to a thread: a rename within one mount on a slow disk.
    bool movesOnThread(const StageRequest& request, std::size_t folder);
    // A move within one mount, checked and renamed on a thread.
    Status postMove(const StageRequest& request, std::size_t folder);
    // A move of the looked-up `moved` on one disk: onto its twin (not in its own folder), or
    // renamed. `crossed`: the rename found another disk after all (EXDEV), and nothing was done.
    Status moveOnDisk(const StageRequest& request, std::size_t folder, SourceRef& from,
                      const MovedFile& moved, bool inItsFolder, bool& crossed);
    Status moveWithinDisk(const StageRequest& request, std::size_t folder, SourceRef& from,
                          const MovedFile& moved, bool& crossed);
    // A link between disks, made at once after the names before it.
    Status moveLinkBetweenDisks(const StageRequest& request, std::size_t folder, SourceRef& from,
                                const MovedFile& moved);
    // A file listed twice: the group so far is committed; fails if the first row moved it.
    Status refuseSecondMove(const StageRequest& request, SourceRef& from,
                            const struct stat& linkInfo);
    // Commits first if files wait for `folder`, so that names are given in list order; then
    // waits for the moves on threads. `from` is opened again after a commit.
    Status placeEarlierNames(const std::string& source, std::size_t folder, SourceRef& from);
    Status commitAndLocateAgain(const std::string& source, SourceRef& from);

    GroupFiles& files_;
    GroupDisks& disks_;
    GroupOutcomes& outcomes_;
    GroupStop& stop_;
    TransferPool& pool_;
    SourceFolders& sources_;
    TransferStager& stager_;
    CommitPipeline& commit_;
    FollowedNames& followed_; // StageRequest::followed
};

} // namespace brelk
