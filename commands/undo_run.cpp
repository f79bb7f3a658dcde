// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/undo_run.h"

#include "platform/journal/undo_steps.h"
#include "platform/posix/file_descriptor.h"
#include "platform/transfer/file_system_traits.h"
#include "platform/transfer/serviced_wait.h"
#include "platform/transfer/source_file.h"
#include "platform/transfer/transfer_group.h"

#include <cerrno>
#include <fcntl.h>
#include <future>
#include <map>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace brelk {

namespace {

// Folders an undo holds open at most before it commits its group and lets them go.
constexpr std::size_t kOpenFolders = 256;
// Files an undo takes back at most between two commits, as a sort's group: a move within a disk
// is renamed at once and never fills the transfer group, and without this the outcomes and
// journal rows of a whole sort would wait in memory for the end.
constexpr std::size_t kGroupFiles = 1000;

// The undo's own work: the files of one sort taken back in durable groups, each file's fate
// recorded in the undo's journal entry and marked in the sort's.
class Undoer {
public:
    Undoer(SortJournal& journal, const JournalSort& sort, const UndoContext& context,
           std::int64_t undoId, UndoHost& host)
        : journal_(journal), sort_(sort), undoId_(undoId), host_(host),
          decider_(sort, context, CheckedFolders::Missing::Make) {
        group_.setNamesComing([this](const std::vector<TransferGroup::NameComing>& coming) {
            return namesComing(coming);
        });
        group_.setNamesGiven(
            [this](const std::vector<TransferGroup::Outcome>& given) { return namesGiven(given); });
        // The window is serviced while a slow disk syncs.
        group_.setWhileWaiting([&host] { host.serviceEvents(); });
    }

    // `planned`: the plan's decision for the file, if it took one the undo may act on.
    void undo(const JournalFile& file, const PlannedUndoStep* planned) {
        ++sinceCommit_;
        const UndoDecision decision =
            planned != nullptr ? decider_.decideAgain(file, *planned) : decider_.decide(file);
        switch (decision.step) {
        case UndoStep::Nothing:
            settle(file, UndoMark::Undone, std::nullopt);
            return;
        case UndoStep::Keep:
            keep(file, decision.why);
            return;
        case UndoStep::RemoveCopy:
        case UndoStep::RemoveLeftover:
            remove(file, decision);
            return;
        case UndoStep::MoveBack:
        case UndoStep::CopyBack:
            putBack(file, decision);
            return;
        }
    }

    // The group so far, committed and its outcomes recorded; the folders held let go.
    void commit() {
        // Every name of the group on disk and its outcome in, before the descriptors the
        // sources were handed on through close: their numbers come again.
        if (const Status synced = group_.syncDestinationsAtEnd(); !synced) {
            summary_.kept.push_back({sort_.base, synced.reason()});
            failedAtEnd_ = true;
        }
        takeOutcomes();
        confirmRenames();
        flush();
        decider_.folders().release();
        group_.forgetSourceFolders();
        sinceCommit_ = 0;
    }

    void finish() {
        commit();
        // What was removed from the sort's disks (copies, and moved files once they were back)
        // is gone for good only once those disks say so: as a sort ends with its names synced.
        for (const auto& [device, fd] : removedOn_) {
            if (::syncfs(fd.get()) != 0) {
                summary_.kept.push_back({sort_.base, notDurable(errno)});
                failedAtEnd_ = true;
            }
        }
    }

    bool due() const {
        return group_.due() || decider_.folders().openCount() > kOpenFolders ||
               sinceCommit_ >= kGroupFiles;
    }
    // Whether the journal could not be written: the undo stops.
    bool journalFailed() const { return journalFailed_; }
    // Whether anything of the sort was left or may not be on disk.
    bool leftSomething() const { return keptAny_ || failedAtEnd_ || journalFailed_; }
    UndoSummary& summary() { return summary_; }
    CheckedFolders& folders() { return decider_.folders(); }

private:
    void remove(const JournalFile& file, const UndoDecision& decision) {
        if (const Status removed =
                removeIfUnchanged(decision.from.fd, decision.name, decision.stamp, decision.at);
            !removed) {
            keep(file, removed.reason());
            return;
        }
        removesFrom(decision.from);
        ++summary_.removed;
        settle(file, UndoMark::Undone, std::nullopt);
    }

    // Files go from the disk of `folder`: it is synced at the end.
    void removesFrom(const KeptFolder& folder) {
        const auto device = static_cast<dev_t>(folder.info.st_dev);
        if (removedOn_.count(device) == 0) {
            removedOn_.emplace(device, FileDescriptor(::fcntl(folder.fd, F_DUPFD_CLOEXEC, 0)));
        }
    }

    void putBack(const JournalFile& file, const UndoDecision& decision) {
        // A name taken meanwhile fails the exact name as NameTaken: nothing is replaced.
        const PathParts to = splitPath(file.source);
        if (decision.step == UndoStep::MoveBack && renamesWithin(decision)) {
            // Between the two checked folders themselves: no path looked up again.
            const Result<RenamedBack> back =
                renameBack(decision.from.fd, decision.name, decision.to.fd, to.name, file.source);
            if (!back) {
                keep(file, back.reason());
                return;
            }
            if (back.value().renamed) {
                const auto device = static_cast<dev_t>(decision.to.info.st_dev);
                renamed_.push_back({file, back.value().stamp, device});
                renamedOn_.try_emplace(device, decision.to.fd);
                return;
            }
        }
        // The file is handed on through its checked folder's descriptor, held until the commit.
        const std::string from = CheckedFolders::pathOf(decision.from, decision.name);
        StageRequest request{from, to.folder,
                             decision.step == UndoStep::MoveBack ? TransferMode::Move
                                                                 : TransferMode::Copy,
                             host_.observer(), IdenticalTwins::Write};
        request.name = to.name;
        request.exactName = true;
        if (const Status staged = group_.stage(request, decision.to); !staged) {
            keep(file, staged.reason());
            return;
        }
        waiting_.emplace(from, Waiting{file, decision.at, decision.step == UndoStep::MoveBack});
        removesFrom(decision.from);
    }

    // Whether a move back is a rename between the decision's two folders: one mount, on a disk
    // that keeps inode numbers (the next undo knows a file renamed back by its inode, also when
    // the journal could not say so before a kill) and needs nothing done to a renamed file.
    bool renamesWithin(const UndoDecision& decision) {
        if (decision.from.mount == 0 || decision.from.mount != decision.to.mount ||
            decision.from.info.st_dev != decision.to.info.st_dev) {
            return false;
        }
        const auto [known, added] = traits_.try_emplace(decision.to.info.st_dev);
        if (added) {
            known->second = fileSystemTraits(decision.to.fd);
        }
        return known->second.stableInodes && !known->second.windowsNames;
    }

    // The group's renames on disk before they count, with one sync of each disk they were
    // made on (the window serviced meanwhile), as a sort's names are: a rename whose disk
    // could not say so is kept, as the transfer keeps a name it could not confirm.
    void confirmRenames() {
        if (renamed_.empty()) {
            return;
        }
        const auto syncAll = [folders = renamedOn_] {
            std::map<dev_t, int> errors;
            for (const auto& [device, fd] : folders) {
                errors[device] = ::syncfs(fd) == 0 ? 0 : errno;
            }
            return errors;
        };
        std::map<dev_t, int> errors;
        try {
            std::future<std::map<dev_t, int>> synced = std::async(std::launch::async, syncAll);
            errors =
                awaitServiced(synced, std::function<void()>([this] { host_.serviceEvents(); }));
        } catch (const std::system_error&) {
            errors = syncAll(); // no thread to be had: the sync is done here
        }
        for (const Renamed& renamed : renamed_) {
            if (const int error = errors[renamed.device]; error != 0) {
                keep(renamed.file,
                     notDurable(error, renamed.file.source, FailureStep::ConfirmingName));
                continue;
            }
            ++summary_.restored;
            settle(renamed.file, UndoMark::Undone, std::nullopt, renamed.stamp);
        }
        renamed_.clear();
        renamedOn_.clear();
    }

    Status namesComing(const std::vector<TransferGroup::NameComing>& coming) {
        std::vector<JournalFile> own;
        for (const TransferGroup::NameComing& file : coming) {
            if (const auto found = waiting_.find(file.source); found != waiting_.end()) {
                JournalFile naming = ownRecord(found->second);
                naming.destination = file.folderPath + "/" + file.name;
                naming.destinationStamp = file.written;
                naming.fate = FileFate::Naming;
                own.push_back(std::move(naming));
            }
        }
        return recorded(journal_.settle(undoId_, own, Durability::Lazy));
    }

    Status namesGiven(const std::vector<TransferGroup::Outcome>& given) {
        // Before the sort's files go: a run after a kill knows what was put back.
        std::vector<JournalFile> own;
        for (const TransferGroup::Outcome& outcome : given) {
            const auto found = waiting_.find(outcome.source);
            if (found == waiting_.end() || !outcome.result || !outcome.stamp) {
                continue;
            }
            JournalFile placed = ownRecord(found->second);
            placed.destination = outcome.result.value();
            placed.destinationStamp = outcome.stamp;
            placed.fate = FileFate::Placed;
            own.push_back(std::move(placed));
        }
        return recorded(journal_.settle(undoId_, own, Durability::Synced));
    }

    void takeOutcomes() {
        for (const TransferGroup::Outcome& outcome : group_.takeFinished()) {
            const auto found = waiting_.find(outcome.source);
            if (found == waiting_.end()) {
                continue;
            }
            const Waiting waiting = found->second;
            waiting_.erase(found);
            if (outcome.result) {
                ++summary_.restored;
                settle(waiting.file, UndoMark::Undone, std::nullopt, outcome.stamp);
            } else {
                Failure why = outcome.result.reason();
                if (why.path.rfind("/proc/self/fd/", 0) == 0) {
                    why.path = waiting.at; // the path the person knows
                }
                keep(waiting.file, why);
            }
        }
    }

    void keep(const JournalFile& file, const Failure& why) {
        keptAny_ = true;
        summary_.kept.push_back({file.destination.empty() ? file.source : file.destination, why});
        settle(file, UndoMark::Kept, why);
    }

    struct Waiting {
        JournalFile file;
        std::string at; // where the sort left it
        bool moved;
    };

    // The undo's own row of a file: from where the sort left it, back to its old path.
    JournalFile ownRecord(const Waiting& waiting) const {
        JournalFile own;
        own.seq = waiting.file.seq;
        own.source = waiting.at;
        own.mode = waiting.moved ? TransferMode::Move : TransferMode::Copy;
        return own;
    }

    void settle(JournalFile file, UndoMark mark, const std::optional<Failure>& why,
                std::optional<FileStamp> back = std::nullopt) {
        JournalFile own;
        own.seq = file.seq;
        own.source = file.destination;
        own.mode = file.mode;
        own.destination = mark == UndoMark::Undone ? file.source : std::string();
        own.destinationStamp = back;
        own.fate = mark == UndoMark::Undone ? FileFate::Done : FileFate::Failed;
        own.failure = why;
        undoneOwn_.push_back(std::move(own));
        file.undo = mark;
        file.failure = why;
        marked_.push_back(std::move(file));
    }

    void flush() {
        // Lazy: an undo cut short is run again, and finds the files already back.
        // A failure is kept in the summary, and the undo stops (journalFailed()).
        (void)recorded(
            journal_.settleAndMark(undoId_, undoneOwn_, sort_.id, marked_, Durability::Lazy));
        undoneOwn_.clear();
        marked_.clear();
    }

    Status recorded(const Status& written) {
        if (!written && !journalFailed_) {
            journalFailed_ = true;
            summary_.kept.push_back({journal_.path(), written.reason()});
        }
        return written;
    }

    SortJournal& journal_;
    const JournalSort& sort_;
    std::int64_t undoId_;
    UndoHost& host_;
    UndoSummary summary_;
    UndoDecider decider_;
    std::multimap<std::string, Waiting> waiting_; // staged, by the path they leave from
    std::vector<JournalFile> marked_;
    std::vector<JournalFile> undoneOwn_;
    std::map<dev_t, FileDescriptor> removedOn_; // a folder of each disk a copy was removed from
    struct Renamed {
        JournalFile file;
        std::optional<FileStamp> stamp; // as it stands back at its old path
        dev_t device;
    };
    std::vector<Renamed> renamed_;   // renamed back since the last commit, not yet synced
    std::map<dev_t, int> renamedOn_; // a checked folder (held until the commit) of their disks
    std::map<dev_t, FileSystemTraits> traits_;
    bool journalFailed_ = false;
    bool keptAny_ = false;
    bool failedAtEnd_ = false;
    std::size_t sinceCommit_ = 0; // files taken on since the last commit
    // Last, so that it goes first: a group destroyed uncommitted leaves every file where it was.
    TransferGroup group_;
};

// The folders the sort made, deepest first, where it left them empty: each reached through
// checked folders, and only the very folder made.
int removeMadeFolders(const std::vector<JournalFolder>& made, CheckedFolders& folders) {
    int removed = 0;
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        const PathParts parts = splitPath(folder->path);
        const Result<KeptFolder> above =
            folders.open(parts.folder, folder->device, CheckedFolders::Missing::Fail);
        if (above &&
            removeFolderIfEmpty(above.value().fd, parts.name, folder->device, folder->inode)) {
            ++removed;
        }
    }
    folders.release();
    return removed;
}

} // namespace

bool canUndo(const JournalSort& sort) {
    return sort.kind == JournalKind::Sort && sort.state != SortState::Running &&
           sort.state != SortState::Undone && sort.undoable > 0;
}

Result<JournalSort> lastUndoableSort(SortJournal& journal) {
    const Result<std::vector<JournalSort>> sorts = journal.sorts();
    if (!sorts) {
        return Result<JournalSort>::failure(sorts.reason());
    }
    for (const JournalSort& sort : sorts.value()) {
        if (canUndo(sort)) {
            return Result<JournalSort>::success(sort);
        }
    }
    return Result<JournalSort>::failure(failureOf(FailureKind::NothingToUndo));
}

namespace {

// The plan's decisions, met in the order the undo reads the sort's files (the last seq first).
class PlannedUndoSteps {
public:
    explicit PlannedUndoSteps(const UndoPlan* plan) : plan_(plan) {}
    const PlannedUndoStep* of(int seq) {
        if (plan_ == nullptr) {
            return nullptr;
        }
        while (next_ < plan_->steps.size() && plan_->steps[next_].seq > seq) {
            ++next_;
        }
        return next_ < plan_->steps.size() && plan_->steps[next_].seq == seq ? &plan_->steps[next_]
                                                                             : nullptr;
    }

private:
    const UndoPlan* plan_;
    std::size_t next_ = 0;
};

// What the undo is about to take back of `files`, recorded before it does.
std::vector<JournalFile> intentsOf(const std::vector<JournalFile>& files) {
    std::vector<JournalFile> intents;
    intents.reserve(files.size());
    for (const JournalFile& file : files) {
        JournalFile intent;
        intent.seq = file.seq;
        intent.source = file.destination.empty() ? file.source : file.destination;
        intent.mode = file.mode;
        intent.sourceStamp = file.destinationStamp;
        intents.push_back(std::move(intent));
    }
    return intents;
}

// How far the undo's walk over the sort's files came.
struct UndoWalk {
    bool stopped = false; // by the user, or by the journal failing on the way
    bool begun = false;   // a batch's intents were recorded: files may have been put back
    int done = 0;
    std::optional<Failure> unread; // the journal failed to give or take a batch
};

// Takes back the sort's files, batch by batch, each batch's intents recorded first.
UndoWalk walkBatches(SortJournal& journal, std::int64_t sortId, std::int64_t undoId, Undoer& undoer,
                     const UndoPlan* plan, UndoHost& host, int total) {
    UndoWalk walk;
    PlannedUndoSteps planned(plan);
    const Status read = forEachBatchToUndo(journal, sortId, [&](const auto& files) {
        if (const Status written = journal.intend(undoId, intentsOf(files)); !written) {
            walk.unread = written.reason();
            return false;
        }
        walk.begun = true;
        for (const JournalFile& file : files) {
            host.serviceEvents();
            if (host.stopRequested() || undoer.journalFailed()) {
                walk.stopped = true;
                return false;
            }
            host.showProgress(walk.done, total);
            undoer.undo(file, planned.of(file.seq));
            ++walk.done;
            if (undoer.due()) {
                undoer.commit();
            }
        }
        return true;
    });
    if (!read) {
        walk.unread = read.reason();
    }
    return walk;
}

// The summary of an undo that walked as `walk` says, its entry ended and the sort marked undone
// when nothing of it is left.
UndoSummary endUndo(SortJournal& journal, std::int64_t sortId, std::int64_t undoId, Undoer& undoer,
                    const UndoWalk& walk, const std::vector<JournalFolder>& made, UndoHost& host,
                    int total) {
    undoer.finish();
    UndoSummary summary = std::move(undoer.summary());
    summary.completed = !walk.stopped;
    // A journal that could not give the rest of the sort leaves it to a later undo.
    const bool left = undoer.leftSomething() || walk.unread.has_value();
    if (walk.unread) {
        summary.kept.push_back({journal.path(), *walk.unread});
    }
    // The folders the sort made go only with the last of its files: a later sort's undo may
    // still put files back into them, and would find a new folder where the sort's was.
    if (!walk.stopped && !left) {
        summary.foldersRemoved = removeMadeFolders(made, undoer.folders());
    }
    host.showProgress(walk.done, total);
    const Status ended = journal.endSort(undoId, walk.stopped || walk.unread ? SortState::Cancelled
                                                                             : SortState::Done);
    // Marked undone only with nothing of it left: otherwise it can be undone again.
    summary.sortUndone = !walk.stopped && !left;
    const Status marked =
        summary.sortUndone ? journal.endSort(sortId, SortState::Undone) : succeeded();
    if (!ended || !marked) {
        summary.sortUndone = false;
        summary.kept.push_back({journal.path(), !ended ? ended.reason() : marked.reason()});
    }
    return summary;
}

Result<UndoSummary> undoSort(SortJournal& journal, std::int64_t sortId, UndoHost& host,
                             const UndoPlan* plan) {
    using R = Result<UndoSummary>;
    // Read again, not taken from the plan: another undo may have run since.
    const Result<UndoLoad> load = loadUndo(journal, sortId);
    if (!load) {
        return R::failure(load.reason());
    }
    const JournalSort& sort = load.value().sort;
    const Result<std::vector<JournalFolder>> made = journal.folders(sortId);
    if (!made) {
        return R::failure(made.reason());
    }
    const Result<std::int64_t> undoId = journal.beginUndo(sort);
    if (!undoId) {
        return R::failure(undoId.reason());
    }
    Undoer undoer(journal, sort, load.value().context, undoId.value(), host);
    const int total = sort.undoable;
    const UndoWalk walk = walkBatches(journal, sortId, undoId.value(), undoer, plan, host, total);
    if (walk.unread && !walk.begun) {
        // Nothing was done: the undo's entry ends with the failure that is told; its own end
        // may fail as well.
        undoer.finish();
        (void)journal.endSort(undoId.value(), SortState::Cancelled);
        return R::failure(*walk.unread);
    }
    return R::success(
        endUndo(journal, sortId, undoId.value(), undoer, walk, made.value(), host, total));
}

} // namespace

Result<UndoSummary> runUndo(SortJournal& journal, std::int64_t sortId, UndoHost& host) {
    return undoSort(journal, sortId, host, nullptr);
}

Result<UndoSummary> runUndo(SortJournal& journal, const UndoPlan& plan, UndoHost& host) {
    return undoSort(journal, plan.sort.id, host, &plan);
}

} // namespace brelk
