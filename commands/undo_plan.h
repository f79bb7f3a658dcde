// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_summary.h"
#include "core/result.h"
#include "platform/journal/checked_folders.h"
#include "platform/journal/inode_search.h"
#include "platform/journal/sort_journal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace brelk {

// What an undo does with one file of the sort.
enum class UndoStep {
    Nothing,        // nothing of it is left to take back: it counts as undone
    RemoveCopy,     // a copy the sort made, whose original is still there and unchanged
    RemoveLeftover, // a moved file an undo cut short put back already: the sort's file goes
    MoveBack,       // a moved file, back to its path
    CopyBack,       // a moved file whose twin stood in the destination: the twin copied back
    Keep            // left as it is, for `why`
};

struct UndoDecision {
    UndoStep step = UndoStep::Nothing;
    KeptFolder from{};                // the checked folder of the file the sort left
    std::string name;                 // its name there
    std::string at;                   // its path, for the report
    KeptFolder to{};                  // MoveBack, CopyBack: the checked folder it goes back to
    FileStamp stamp{};                // the file the sort left, as found now
    Failure why{};                    // Keep
    std::int64_t originalCtimeNs = 0; // RemoveCopy: the original's ctime, as found now
};

// A decision a plan took that the undo acts on without deciding again, once the file it acts on
// (and for a copy, its original) is found as the plan found it: the same identity and data and
// the same ctime, so nothing was written to or renamed onto either since. Only a move back or a
// copy's removal of a file the sort finished is taken so; the undo decides any other afresh.
struct PlannedUndoStep {
    int seq = 0;
    UndoStep step = UndoStep::Nothing;
    std::int64_t ctimeNs = 0;         // of the file the sort left
    std::int64_t originalCtimeNs = 0; // RemoveCopy: of its original
};

// What the journal knows of a sort beyond its files, for the decisions.
struct UndoContext {
    std::vector<JournalLevel> levels;
    std::map<int, FileStamp> putBack;         // by earlier undos cut short
    std::map<int, std::int64_t> movedOnLater; // by later sorts
};

// Decides, per file and from the journal and the disk, what an undo does; the same decisions
// for an undo and for its plan, which writes nothing. Every folder is reached through
// CheckedFolders; only a file that is still what the sort left is touched, and a copy only
// while its original is there, unchanged.
class UndoDecider {
public:
    UndoDecider(const JournalSort& sort, const UndoContext& context,
                CheckedFolders::Missing missing);
    UndoDecision decide(const JournalFile& file);
    // The plan's decision `planned` for `file`, if the disk is as the plan found it (see
    // PlannedUndoStep); else decide(file).
    UndoDecision decideAgain(const JournalFile& file, const PlannedUndoStep& planned);
    // Whether the plan may hand `decision` of `file` on to the undo.
    static bool handsOn(const JournalFile& file, const UndoDecision& decision);
    CheckedFolders& folders() { return folders_; }
    const CheckedFolders& folders() const { return folders_; }

private:
    struct Original {
        KeptFolder folder;
        struct stat now;
    };
    // The checked folder of the file's source.
    Result<KeptFolder> sourceFolder(const JournalFile& file, CheckedFolders::Missing missing);
    // The original of a copy, still where it was and unchanged: its folder, and it as found.
    std::optional<Original> originalThere(const JournalFile& file);
    // The file the sort left at its destination as the plan found it (`ctimeNs`), or nothing.
    std::optional<std::pair<KeptFolder, struct stat>> asPlanned(const JournalFile& file,
                                                                std::int64_t ctimeNs);
    UndoDecision copyDecision(const JournalFile& file, const std::string& path,
                              const FileStamp& stamp, bool timesKnown);
    UndoDecision moveDecision(const JournalFile& file, bool twin);
    UndoDecision namingDecision(const JournalFile& file);
    // The last name of `name`'s "(n)" series in the folder, if it is an empty file.
    std::optional<std::string> emptySeriesEnd(const KeptFolder& folder, const std::string& name);
    // A file being named whose data is still in its hidden temporary (`held`, at `path`).
    UndoDecision temporaryDecision(const JournalFile& file, const KeptFolder& folder,
                                   const std::string& path, const struct stat& held,
                                   const std::optional<Original>& original);
    // A file being named whose temporary is gone, and whose name's series ends at `name`.
    UndoDecision reservedDecision(const JournalFile& file, const KeptFolder& folder,
                                  const std::string& name, const std::string& path,
                                  const Original& original);
    UndoDecision foundMove(const JournalFile& file);
    // The name of the file of inode `inode` in the open folder, if any (read once per folder).
    std::optional<std::string> nameOfInode(const KeptFolder& folder, const std::string& path,
                                           std::uint64_t inode);

    const JournalSort& sort_;
    const UndoContext& context_;
    CheckedFolders::Missing missing_;
    CheckedFolders folders_;
    std::map<std::string, std::map<std::uint64_t, std::string>> inodes_;
    // The destination's files by inode, walked once for the moves a crash cut short.
    InodeIndex movedFiles_;
    std::map<std::uint64_t, bool> stableInodes_; // by device: see FileSystemTraits
    bool stableInodes(const KeptFolder& folder, std::uint64_t device);
};

// What a plan and an undo of a sort go by beyond its files, read at their start.
struct UndoLoad {
    JournalSort sort;
    UndoContext context;
};

// Sort `sortId` with what the journal knows of it: NoSuchSort, NothingToUndo, or a journal that
// can't be read fail it.
Result<UndoLoad> loadUndo(SortJournal& journal, std::int64_t sortId);

// The files of a sort an undo still has to take back, the last first (the one a sort named
// "a (2).jpg" goes before the "a.jpg" it met), read a batch of about a group at a time and
// handed to `batch` (a false return stops the reading). Fails with the journal's failure.
Status forEachBatchToUndo(SortJournal& journal, std::int64_t sortId,
                          const std::function<bool(const std::vector<JournalFile>&)>& batch);

// What an undo of a sort would do, worked out beforehand and writing nothing.
struct UndoPlan {
    JournalSort sort;
    int copiesRemoved = 0;        // copies that would be removed
    int originalsGone = 0;        // copies kept because their originals are gone or changed
    int putBack = 0;              // moved files that would go back
    std::vector<FailedFile> kept; // files that would stay, and why (the originals gone too)
    // Later sorts not undone that took files on from this one, or sorted into its folders:
    // to be undone first.
    std::vector<std::int64_t> laterSorts;
    // The decisions the undo may take over, the last seq first.
    std::vector<PlannedUndoStep> steps;
};

// The plan of an undo of sort `sortId`: NoSuchSort, NothingToUndo, or a journal that can't be
// read fail it.
Result<UndoPlan> planUndo(SortJournal& journal, std::int64_t sortId);

} // namespace brelk
