// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/failure.h"
#include "core/file_stamp.h"
#include "core/metadata_loss.h"
#include "core/result.h"
#include "platform/posix/content_digest.h"
#include "platform/posix/kept_folder.h"
#include "platform/transfer/transfer_observer.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brelk {

// Moments of a transfer a test may act at, as someone else on a shared disk could.
enum class TransferStep {
    DataWritten,          // a temporary holds the file's data and metadata
    BeforePlacing,        // the group's data is on disk; the file is about to get its name
    BeforeRenaming,       // its temporary was checked and is about to be renamed to a name
    BeforeRemovingSource, // the copy's name is on disk; the moved source is about to go
    SyncingSources        // the end: a disk moved sources were removed from is synced (a folder)
};

// What to do with a file whose identical twin (same size, same bytes) already stands under its
// name or that name's "(n)" series in the destination folder.
enum class IdenticalTwins {
    Write, // write it anyway, under a free name
    Skip   // write nothing; a moved source goes at the commit, once the twin is on disk
};

// One file to copy or move into a destination folder.
struct StageRequest {
    std::string source;
    std::string folderPath; // the destination folder's path, for the outcome's path
    TransferMode mode = TransferMode::Copy;
    TransferObserver* observer = nullptr; // shows a long file's progress; may be null
    IdenticalTwins twins = IdenticalTwins::Write;
    // The name it gets; empty: the source's own. With exactName, that name or a failure
    // (NameTaken), never "name (2)" nor a name made safe for the disk: an undone sort puts a
    // file back under the name it had.
    std::string name{};
    bool exactName = false;
    // The caller's index of the file (a sort's row), given back in its Outcome: files done on
    // threads come out of order, and a file may be listed twice.
    std::size_t row = 0;
    // A copy's data passes through memory and its digest is taken on the way (Outcome::digest).
    bool digest = false;
    // A photo's companion (a sidecar, a Live Photo's video, a RAW's twin), staged after it into
    // its folder: the row whose given name it takes, with its own part ("IMG_0003 (2).xmp" after
    // "IMG_0003 (2).JPG", companionNameLike()); should that be taken, the free name of its own
    // (Outcome::nameLikeTaken). Without exactName.
    std::optional<std::size_t> nameLike{};
    bool followed = false; // a file others are named like: its given name is kept for them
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
// mount are checked and renamed side by side, and so are the commit's placements. On a local
// disk a thread per core does the same for small copies (their data and names), while the
// calling thread looks up the next sources. Files whose names could meet (one destination folder,
// one collisionFamily) still get them one at a time in the order staged, so the names come out
// as without threads.
//
// The group is a facade over its parts, each with its own data and a file of its own:
//   TransferStager (transfer_stager.h): copies, and moves between disks, to temporaries;
//   TransferMover (transfer_mover.h): renames within a disk, links, a file listed twice;
//   CommitPipeline (transfer_commit.h): syncs, names, removed sources, the pending group;
//   TransferPool (transfer_pool.h): the threads they share;
// and what they hand each other: GroupFiles and GroupDisks (group_files.h: the files staged,
// their folders and disks), GroupOutcomes (group_outcomes.h: the one way results come back from
// the threads), GroupStop (group_stop.h: the stop and the waits). Each part's header says which
// thread writes and reads what, and when the calling thread has it back.
class TransferGroup {
public:
    // What became of one file: its final path, or why it failed. `identical`: the file was
    // not written because its identical twin stands at that path already.
    struct Outcome {
        std::string source;
        Result<std::string> result;
        bool identical = false;
        // The file as the group left it under its final name (taken as it was named, on the
        // thread that named it); none where the group did not look (a twin, a link).
        std::optional<FileStamp> stamp{};
        std::size_t row = 0; // StageRequest::row
        // What of the source's metadata a copy of its data did not get: a note, not a failure.
        MetadataLoss metadataLoss{};
        // The digest of the bytes written, when asked for (StageRequest::digest) and the file
        // was copied; none for a rename, a link, a twin.
        std::optional<ContentDigest> digest{};
        // A companion's name after its photo's was taken: it has a free name of its own.
        bool nameLikeTaken = false;
    };

    // When threads are used: once files are seen to take long, and for small copies a thread
    // per core from the start (WhenSlow, the default); or always as on a slow disk, or never
    // (tests).
    enum class Threads { WhenSlow, Always, Never };
    // How long the files staged before a stop are still done (setStopAsked).
    static constexpr std::chrono::milliseconds kStopGrace{2000};

    TransferGroup();
    ~TransferGroup();
    TransferGroup(const TransferGroup&) = delete;
    TransferGroup& operator=(const TransferGroup&) = delete;

    // Stages the request's file for the open destination folder `folder`. A failure found now
    // (no such file, no room, cancelled in the progress window) comes back at once, with
    // nothing left behind; otherwise the outcome comes from takeFinished() after a commit.
    Status stage(const StageRequest& request, const KeptFolder& folder);
    // The same for a folder whose identity is not known yet.
    Status stage(const StageRequest& request, int folderFd);
    // Enough is staged that the group should be committed now.
    bool due() const;
    bool empty() const;
    void commit();
    // Commits the files staged so far as commit() does, but their sync runs on a thread of its
    // own while the next files are staged, and they get their names once it is done (in a later
    // stage(), commit() or syncDestinationsAtEnd(), or when the group goes): their outcomes come
    // from a later takeFinished(). Names still come after the sync and in the order staged.
    // Only copies go so, and not in a group with a hook or told to use no threads (tests, whose
    // moments come in order); any other group is committed at once.
    void commitSoon();
    // Syncs once more every destination file system the group has written to, so that the
    // last names given are on disk too, and every other disk a moved source was removed from,
    // so that no file is left in both places: a sort ends with this before it says it is done.
    // A failed sync of a destination comes first; of a source disk, with SyncingSources.
    Status syncDestinationsAtEnd();
    // The outcomes of every file finished since the last call: in the order staged, but for a
    // file handled on a thread, whose outcome comes when it is done (a failure may then come
    // some files later). A file that got its name comes only once a sync of its disk begun
    // after that name succeeded (the next group's, or syncDestinationsAtEnd()); should that
    // sync fail, it comes as failed (NotDurable, FailureStep::ConfirmingName: its name may not
    // be on disk) and a moved source stays. So what comes as done is on the disk.
    std::vector<Outcome> takeFinished();

    void setThreads(Threads use);
    // Forgets the source folder kept open from file to file: a caller whose source paths lead
    // through descriptors (/proc/self/fd/N) that it closes and opens again between commits.
    void forgetSourceFolders();
    // Told in each commit what the staged files became, once their names are given and before
    // any moved source goes: the sorts' journal keeps that on disk first. A failure returned
    // keeps every moved source of the group where it is (the copy fails at RemovingSource).
    void setNamesGiven(std::function<Status(const std::vector<Outcome>&)> told);
    // A file whose data is on disk and whose name is about to be given: where, and the identity
    // of what was written (the name will hold that file).
    struct NameComing {
        std::string source;
        std::string folderPath;
        std::string name;    // the name it is to get, or the first free one of its "(n)" series
        FileStamp written;   // its data as it stands now, all written
        std::size_t row = 0; // StageRequest::row
        // The hidden temporary in the folder that holds the data until the name is given (empty
        // for an unnamed one): a kill leaves the data there, or under the name, never in both.
        std::string temporary;
    };
    // Told in each commit, after the data's sync and before any name is given, which files are
    // about to get names: the sorts' journal records them first, so that a process killed while
    // names are given leaves no copy it doesn't know. A failure returned (the journal can't be
    // written) gives none of them a name: each fails with it, its source kept.
    void setNamesComing(std::function<Status(const std::vector<NameComing>&)> told);
    // Called every few tens of milliseconds while the calling thread waits for a sync or for the
    // group's threads, which then run there or on a thread of their own: a window services its
    // events, so that "Отмена" answers during a slow stick's sync. It must not use the group. A
    // stop asked meanwhile changes nothing here: the names still come after their sync.
    void setWhileWaiting(std::function<void()> service);
    // Asked on the calling thread while it waits (for a sync, for room on the threads, for the
    // threads) and as it commits. Once it says yes, the files staged so far are still done for
    // `grace` of work (on a local disk, all of them; a sync of data written already does not
    // count, since only names are left after it); then the group stops even on a slow disk: files
    // whose data was not begun are not copied, and files not named yet get no name. Their
    // temporaries go, their sources stay, and each comes from takeFinished() as not done
    // (FailureKind::Cancelled). Names given and moves made stay, and syncDestinationsAtEnd()
    // still puts them on disk. Without it a group finishes what it was given.
    void setStopAsked(std::function<bool()> asked, std::chrono::milliseconds grace = kStopGrace);
    // Tests act at the given moments through this; `path` is the temporary's or the source's.
    // A group with a hook uses no threads, so that the moments come in order.
    void setHook(std::function<void(TransferStep, const std::string& path)> hook);

private:
    // The parts and what they share (transfer_group.cpp).
    struct Parts;
    // Staged as a copy or a move into the folder at `index`.
    Status stageAt(const StageRequest& request, std::size_t index);

    std::unique_ptr<Parts> parts_;
};

} // namespace brelk
