#include "commands/undo_run.h"

#include "platform/desktop/failure_text.h"
#include "platform/desktop/ui_text_translated.h"
#include "platform/journal/inode_search.h"
#include "platform/journal/undo_steps.h"
#include "platform/posix/file_identity.h"
#include "platform/transfer/destination_folders.h"
#include "platform/transfer/source_file.h"
#include "platform/transfer/transfer_group.h"

#include <algorithm>
#include <map>

namespace brelk {

namespace {

// What an undo does with one file of the sort.
enum class Step {
    Nothing,    // nothing of it is left to take back: it counts as undone
    RemoveCopy, // a copy the sort made
    MoveBack,   // a moved file, back to its path
    CopyBack,   // a moved file whose twin stood in the destination: the twin copied back
    Keep        // left as it is, for `why`
};

struct Decision {
    Step step = Step::Nothing;
    std::string at;    // the file the sort left
    FileStamp stamp{}; // as the sort left it
    Failure why{};
};

bool sameContentStamp(const FileStamp& a, const FileStamp& b) {
    return a.size == b.size && a.mtimeNs == b.mtimeNs;
}

// A moved file that is back at its path already: an undo cut short went that far.
bool alreadyBack(const JournalFile& file) {
    const std::optional<FileStamp> there = stampAt(file.source);
    return there && file.destinationStamp && sameContentStamp(*there, *file.destinationStamp) &&
           !stampAt(file.destination);
}

// A moved file whose move a crash cut short before its journal knew where it went.
Decision findMoved(const JournalFile& file, const std::string& base) {
    const std::optional<FileStamp> there = stampAt(file.source);
    if (!file.sourceStamp || (there && there->sameFile(*file.sourceStamp))) {
        return {}; // never moved
    }
    const std::optional<std::string> found =
        findByInode(base, file.sourceStamp->device, file.sourceStamp->inode);
    const std::optional<FileStamp> stamp = found ? stampAt(*found) : std::nullopt;
    if (!stamp || !sameContentStamp(*stamp, *file.sourceStamp)) {
        return {Step::Keep, {}, {}, failureOf(FailureKind::ChangedSinceSort, file.source)};
    }
    return {Step::MoveBack, *found, *stamp, {}};
}

Decision decide(const JournalFile& file, const std::string& base) {
    if (file.fate == FileFate::Intended) {
        // A copy the journal never saw named: nothing known to take back.
        return file.mode == TransferMode::Move ? findMoved(file, base) : Decision{};
    }
    if (file.mode == TransferMode::Copy && file.fate == FileFate::Identical) {
        return {}; // nothing was written
    }
    if (!file.destinationStamp) {
        return {Step::Keep, {}, {}, failureOf(FailureKind::ChangedSinceSort, file.destination)};
    }
    bool copy = file.mode == TransferMode::Copy;
    if (file.fate == FileFate::Placed && file.sourceStamp) {
        // Named, but a crash came before its source went: if the source is still there, the
        // file in the destination is a copy.
        const std::optional<FileStamp> there = stampAt(file.source);
        copy = there && there->sameFile(*file.sourceStamp) &&
               sameContentStamp(*there, *file.sourceStamp);
    }
    const std::optional<FileStamp> now = stampAt(file.destination);
    if (!now || !(*now == *file.destinationStamp)) {
        if (!copy && alreadyBack(file)) {
            return {};
        }
        return {Step::Keep, {}, {}, failureOf(FailureKind::ChangedSinceSort, file.destination)};
    }
    if (copy) {
        return {Step::RemoveCopy, file.destination, *now, {}};
    }
    return {file.fate == FileFate::Identical ? Step::CopyBack : Step::MoveBack,
            file.destination,
            *now,
            {}};
}

// The undo's own work: the files of one sort taken back in durable groups.
class Undoer {
public:
    Undoer(SortJournal& journal, const JournalSort& sort, std::int64_t undoId, UndoHost& host)
        : journal_(journal), sort_(sort), undoId_(undoId), host_(host) {}

    void undo(const JournalFile& file) {
        const Decision decision = decide(file, sort_.base);
        switch (decision.step) {
        case Step::Nothing:
            settle(file, FileFate::Undone, {});
            return;
        case Step::Keep:
            keep(file, decision.why);
            return;
        case Step::RemoveCopy:
            if (const Status removed = removeIfUnchanged(decision.at, decision.stamp); !removed) {
                keep(file, removed.reason());
                return;
            }
            ++summary_.removed;
            settle(file, FileFate::Undone, {});
            return;
        case Step::MoveBack:
        case Step::CopyBack:
            putBack(file, decision);
            return;
        }
    }

    // The group so far, committed and its outcomes recorded.
    void commit() {
        group_.commit();
        takeOutcomes();
        flush();
    }

    void finish() {
        if (const Status synced = group_.syncDestinationsAtEnd(); !synced) {
            summary_.kept.push_back({sort_.base, synced.reason()});
        }
        commit();
    }

    bool due() const { return group_.due(); }
    UndoSummary& summary() { return summary_; }

private:
    void putBack(const JournalFile& file, const Decision& decision) {
        if (stampAt(file.source)) {
            keep(file, failureOf(FailureKind::NameTaken, file.source));
            return;
        }
        const PathParts to = splitPath(file.source);
        const Result<KeptFolder> folder = folders_.open(to.folder, {});
        if (!folder) {
            keep(file, folder.reason());
            return;
        }
        StageRequest request{decision.at, to.folder,
                             decision.step == Step::MoveBack ? TransferMode::Move
                                                             : TransferMode::Copy,
                             host_.observer(), IdenticalTwins::Write};
        request.name = to.name;
        request.exactName = true;
        if (const Status staged = group_.stage(request, folder.value()); !staged) {
            keep(file, staged.reason());
            return;
        }
        waiting_.emplace(decision.at, file);
        // A move within one disk is done at once: its outcome is there already.
        takeOutcomes();
    }

    void takeOutcomes() {
        for (const TransferGroup::Outcome& outcome : group_.takeFinished()) {
            const auto found = waiting_.find(outcome.source);
            if (found == waiting_.end()) {
                continue;
            }
            const JournalFile file = found->second;
            waiting_.erase(found);
            if (outcome.result) {
                ++summary_.restored;
                settle(file, FileFate::Undone, {});
            } else {
                keep(file, outcome.result.reason());
            }
        }
    }

    void keep(const JournalFile& file, const Failure& why) {
        summary_.kept.push_back({file.destination.empty() ? file.source : file.destination, why});
        settle(file, FileFate::Kept, why.describe());
    }

    void settle(JournalFile file, FileFate fate, std::string reason) {
        // The undo's own record: the file as it went back, and the sort's file marked.
        JournalFile own;
        own.seq = file.seq;
        own.source = file.destination;
        own.destination = fate == FileFate::Undone ? file.source : std::string();
        own.fate = fate == FileFate::Undone ? FileFate::Done : FileFate::Failed;
        own.reason = reason;
        undoneOwn_.push_back(std::move(own));
        file.fate = fate;
        file.reason = std::move(reason);
        undone_.push_back(std::move(file));
    }

    void flush() {
        // The sort's files are marked once they are back and their names on disk.
        // Lazy: an undo cut short is run again, and finds the files already back.
        if (const Status written = journal_.settle(undoId_, undoneOwn_, Durability::Lazy);
            !written) {
            journalFailure(written.reason());
        }
        if (const Status written = journal_.settle(sort_.id, undone_, Durability::Lazy); !written) {
            journalFailure(written.reason());
        }
        undoneOwn_.clear();
        undone_.clear();
    }

    void journalFailure(const Failure& why) {
        if (!journalFailed_) {
            journalFailed_ = true;
            summary_.kept.push_back({journal_.path(), why});
        }
    }

    SortJournal& journal_;
    const JournalSort& sort_;
    std::int64_t undoId_;
    UndoHost& host_;
    UndoSummary summary_;
    DestinationFolders folders_;
    std::multimap<std::string, JournalFile> waiting_; // staged, by the path they leave
    std::vector<JournalFile> undone_;
    std::vector<JournalFile> undoneOwn_;
    bool journalFailed_ = false;
    // Last, so that it goes first: a group destroyed uncommitted leaves every file where it was.
    TransferGroup group_;
};

bool stillToUndo(const JournalFile& file) {
    return file.fate == FileFate::Intended || file.fate == FileFate::Placed ||
           file.fate == FileFate::Done || file.fate == FileFate::Identical;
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

Result<UndoSummary> runUndo(SortJournal& journal, std::int64_t sortId, UndoHost& host) {
    using R = Result<UndoSummary>;
    const Result<JournalSort> sort = journal.sort(sortId);
    if (!sort) {
        return R::failure(sort.reason());
    }
    if (!canUndo(sort.value())) {
        return R::failure(failureOf(FailureKind::NothingToUndo));
    }
    Result<std::vector<JournalFile>> files = journal.files(sortId);
    if (!files) {
        return R::failure(files.reason());
    }
    std::vector<JournalFile> toUndo;
    for (const JournalFile& file : files.value()) {
        if (stillToUndo(file)) {
            toUndo.push_back(file);
        }
    }
    // The last file first: the one a sort named "a (2).jpg" goes before the "a.jpg" it met.
    std::reverse(toUndo.begin(), toUndo.end());
    const Result<std::int64_t> undoId = journal.beginSort(
        JournalKind::Undo, sort.value().base, sort.value().choices, sort.value().mode, sortId);
    if (!undoId) {
        return R::failure(undoId.reason());
    }
    std::vector<JournalFile> intents;
    for (const JournalFile& file : toUndo) {
        JournalFile intent;
        intent.seq = file.seq;
        intent.source = file.destination.empty() ? file.source : file.destination;
        intent.mode = file.mode;
        intent.sourceStamp = file.destinationStamp;
        intents.push_back(std::move(intent));
    }
    if (const Status written = journal.intend(undoId.value(), intents); !written) {
        return R::failure(written.reason());
    }
    Undoer undoer(journal, sort.value(), undoId.value(), host);
    bool stopped = false;
    int done = 0;
    for (const JournalFile& file : toUndo) {
        host.serviceEvents();
        if (host.stopRequested()) {
            stopped = true;
            break;
        }
        host.showProgress(done, static_cast<int>(toUndo.size()));
        undoer.undo(file);
        ++done;
        if (undoer.due()) {
            undoer.commit();
        }
    }
    undoer.finish();
    UndoSummary summary = std::move(undoer.summary());
    summary.completed = !stopped;
    if (!stopped) {
        // The folders the sort made, deepest first, where it left them empty.
        const Result<std::vector<JournalFolder>> made = journal.folders(sortId);
        if (made) {
            for (auto folder = made.value().rbegin(); folder != made.value().rend(); ++folder) {
                summary.foldersRemoved +=
                    removeFolderIfEmpty(folder->path, folder->device, folder->inode) ? 1 : 0;
            }
        }
    }
    host.showProgress(done, static_cast<int>(toUndo.size()));
    const Status ended =
        journal.endSort(undoId.value(), stopped ? SortState::Cancelled : SortState::Done);
    const Status marked = stopped ? succeeded() : journal.endSort(sortId, SortState::Undone);
    if (!ended || !marked) {
        summary.kept.push_back({journal.path(), !ended ? ended.reason() : marked.reason()});
    }
    return R::success(std::move(summary));
}

std::string undoSummaryText(const UndoSummary& summary) {
    std::string text =
        uiText(summary.completed ? BRELK_TR("brelk::Undo", "Сортировка отменена")
                                 : BRELK_TR("brelk::Undo", "Отмена сортировки прервана"));
    const auto add = [&text](int n, const UiText& label) {
        if (n > 0) {
            text += "; " + uiText(label, n);
        }
    };
    add(summary.restored, BRELK_TR_N("brelk::Undo", "возвращено на место: %n"));
    add(summary.removed, BRELK_TR_N("brelk::Undo", "удалено копий: %n"));
    add(summary.foldersRemoved, BRELK_TR_N("brelk::Undo", "удалено пустых папок: %n"));
    add(static_cast<int>(summary.kept.size()), BRELK_TR_N("brelk::Undo", "оставлено как есть: %n"));
    return text;
}

std::string undoReportText(const UndoSummary& summary) {
    std::string text = undoSummaryText(summary) + "\n";
    for (const FailedFile& kept : summary.kept) {
        text += "\n" + kept.source + "\n    " + failureText(kept.failure) + "\n";
    }
    return text;
}

} // namespace brelk
