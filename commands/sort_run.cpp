// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/sort_run.h"

#include "commands/companion_rows.h"
#include "commands/row_dates.h"
#include "commands/row_naming.h"
#include "commands/sort_recorder.h"
#include "commands/sort_twins.h"

#include "core/card_clutter.h"
#include "core/debug_log.h"

#include "platform/transfer/destination_folders.h"
#include "platform/transfer/transfer_group.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace brelk {

namespace {

bool isJournalFailure(const Failure& failure) {
    switch (failure.kind) {
    case FailureKind::JournalUnwritable:
    case FailureKind::JournalBusy:
    case FailureKind::JournalDamaged:
    case FailureKind::JournalNewer:
        return true;
    default:
        return false;
    }
}

// Reports failures to the host and keeps every one for the sort's report. A failure that stops
// the sort (stopsTheSort) is reported once: the same failure met again by the files of the group
// begun goes only into the report, so a full disk is one box or line, not one per file.
class FailureReports {
public:
    FailureReports(SortHost& host, SortSummary& summary) : host_(host), summary_(summary) {}

    void report(const std::string& source, const Failure& failure) {
        summary_.failures.push_back({source, failure});
        if (stopsTheSort(failure)) {
            if (!fatal_) {
                fatal_ = failure;
                BRELK_DEBUG(Transfer)
                    << "the sort stops after this group: " << failureKindName(failure.kind)
                    << " (errno " << failure.error << ") at " << failure.path;
            }
            if (!shown_.insert({failure.kind, failure.error}).second) {
                return;
            }
        } else if (isJournalFailure(failure) && !journal_) {
            journal_ = failure;
        }
        host_.reportFailure(source, failure);
    }
    // The first failure that stops the sort, if one came.
    const std::optional<Failure>& fatal() const { return fatal_; }
    // The journal's first failure, if it failed.
    const std::optional<Failure>& journal() const { return journal_; }
    // A file sorted all the same, with something to know of it: kept for the report, and told.
    void note(FileNote note) {
        host_.reportNote(note);
        summary_.notes.push_back(std::move(note));
    }

private:
    SortHost& host_;
    SortSummary& summary_;
    std::optional<Failure> fatal_;
    std::optional<Failure> journal_;
    std::set<std::pair<FailureKind, int>> shown_; // the stopping failures reported to the host
};

// Commits the group and reports what failed in it (a group of copies once its sync, which
// overlaps the next files, is done), also on the way out of the sort, which every way (the end,
// "Отмена", an error, a closed window) leaves with the last names on disk.
class GroupCommitter {
public:
    GroupCommitter(TransferGroup& group, FailureReports& reports, SortSummary& summary,
                   const std::string& base, SortRecorder* recorder)
        : group_(group), reports_(reports), summary_(summary), base_(base), recorder_(recorder) {}
    GroupCommitter(const GroupCommitter&) = delete;
    GroupCommitter& operator=(const GroupCommitter&) = delete;
    ~GroupCommitter() { finishSort(); }

    void finishSort() {
        if (finished_) {
            return;
        }
        finished_ = true;
        const Status synced = group_.syncDestinationsAtEnd();
        reportFinished();
        flushRecord();
        if (!synced) {
            reports_.report(base_, synced.reason());
        }
    }

    // Told each file's outcome: its content's row in the index.
    void setTwins(SortTwins* twins) { twins_ = twins; }

    // The file of `row` staged in `mode`: its outcome counts as a copy or a move.
    void staged(int row, TransferMode mode) { modes_[static_cast<std::size_t>(row)] = mode; }

    // Finishes the files staged so far, their names on disk and their outcomes taken, in the
    // middle of a sort.
    void finishGroup() {
        const Status synced = group_.syncDestinationsAtEnd();
        reportFinished();
        flushRecord();
        if (!synced) {
            reports_.report(base_, synced.reason());
        }
    }

    // Both return whether a file failed.
    bool commit() {
        // The group's sync overlaps the next files; its outcomes come with a later group's.
        group_.commitSoon();
        const bool failed = reportFinished();
        flushRecord();
        return failed;
    }
    bool reportFinished() {
        bool failed = false;
        for (const TransferGroup::Outcome& outcome : group_.takeFinished()) {
            const TransferMode mode = modeOf(outcome.row);
            if (recorder_ != nullptr) {
                recorder_->finished(outcome);
            }
            if (twins_ != nullptr) {
                twins_->finished(outcome);
            }
            if (!outcome.result && outcome.result.reason().kind == FailureKind::Cancelled) {
                ++summary_.notDone; // the sort stopped before the file was done
            } else if (!outcome.result) {
                reports_.report(outcome.source, outcome.result.reason());
                failed = true;
            } else if (outcome.identical) {
                ++summary_.identical;
            } else {
                ++(mode == TransferMode::Move ? summary_.moved : summary_.copied);
                if (outcome.nameLikeTaken) {
                    reports_.note({outcome.source, NoteKind::CompanionNameTaken});
                }
                if (outcome.metadataLoss.any()) {
                    reports_.note(
                        {outcome.source, NoteKind::MetadataNotKept, outcome.metadataLoss});
                }
            }
        }
        if (twins_ != nullptr) {
            if (const Status recorded = twins_->flush(); !recorded) {
                reports_.report(recorded.reason().path, recorded.reason());
            }
        }
        return failed;
    }

private:
    // The journal is written once a group, and a failure of it reported once.
    void flushRecord() {
        if (recorder_ == nullptr) {
            return;
        }
        recorder_->flush();
        if (const std::optional<Failure> failed = recorder_->takeFailure()) {
            reports_.report(failed->path, *failed);
        }
    }

    // Outcomes come in the order staged but for files done on threads: each brings its row.
    TransferMode modeOf(std::size_t row) {
        const auto found = modes_.find(row);
        if (found == modes_.end()) {
            return TransferMode::Copy;
        }
        const TransferMode mode = found->second;
        modes_.erase(found);
        return mode;
    }

    TransferGroup& group_;
    FailureReports& reports_;
    SortSummary& summary_;
    const std::string& base_;
    SortRecorder* recorder_;
    SortTwins* twins_ = nullptr;
    std::map<std::size_t, TransferMode> modes_; // the rows staged, not yet finished
    bool finished_ = false;
};

// Counts a date taken by its source; a file sorted by its modification date for want of one is
// a note.
void countDate(SortSummary& summary, FailureReports& reports, const std::string& source,
               const TakenDate& read) {
    switch (read.outcome) {
    case TakenOutcome::None:
        ++summary.undated;
        reports.note({source, NoteKind::NoDateTaken});
        break;
    case TakenOutcome::Unreadable:
        ++summary.unreadable;
        reports.note({source, NoteKind::DateUnreadable});
        break;
    case TakenOutcome::FileName:
        ++summary.namedDate;
        break;
    case TakenOutcome::Date:
        ++(read.from == TakenFrom::Exif  ? summary.exifDate
           : read.from == TakenFrom::Xmp ? summary.xmpDate
                                         : summary.videoDate);
        break;
    }
}

// Counts the data the transfer writes for the sort's pace, and passes everything on to the
// window's observer. A rename within a disk writes no data and counts none.
class CountingObserver : public TransferObserver {
public:
    explicit CountingObserver(TransferObserver* window) : window_(window) {}
    void begin(const std::string& source, std::uint64_t bytes) override {
        fileDone_ = 0;
        if (window_ != nullptr) {
            window_->begin(source, bytes);
        }
    }
    bool progress(std::uint64_t doneBytes, std::uint64_t totalBytes) override {
        if (doneBytes > fileDone_) {
            bytes_ += doneBytes - fileDone_;
            fileDone_ = doneBytes;
        }
        return window_ == nullptr || window_->progress(doneBytes, totalBytes);
    }
    void end() override {
        if (window_ != nullptr) {
            window_->end();
        }
    }
    std::uint64_t bytes() const { return bytes_; }

private:
    TransferObserver* window_;
    std::uint64_t bytes_ = 0;
    std::uint64_t fileDone_ = 0;
};

// One sort's rows, from its journal's first record to the summary given to the host. Each step
// that may end the sort returns the sort's result when it does (std::nullopt: go on).
class SortRun {
public:
    using R = Result<SortSummary>;
    using Ended = std::optional<R>;

    SortRun(const ResultsList& list, int total, const std::string& base, const DateSettings& dates,
            SortHost& host, DateReaders* readers)
        : list_(list), total_(total), base_(base), dates_(dates), host_(host),
          rowDates_(list, total, readers), naming_(host.folderTemplate(), host.nameTemplate()),
          companions_(host.companions()), rows_(list, total, companions_),
          pairedDates_(rowDates_, rows_), reports_(host, summary_) {
        // A slow stick's sync takes seconds: the window is serviced meanwhile, and a stop asked
        // there ends the sort after the group, as one asked between rows does.
        group_.setWhileWaiting([&host] { host.serviceEvents(); });
        // A stop asked ends the group begun within seconds: its files not named yet are not
        // done.
        group_.setStopAsked([&host] { return host.stopRequested(); });
        // With companions rows come out of the list's order: dates are read ahead in theirs.
        if (companions_) {
            rowDates_.followOrder(rows_.order());
        }
    }

    R run() {
        if (Ended ended = beginJournal()) {
            return *ended;
        }
        committer_.emplace(group_, reports_, summary_, base_, record());
        if (Ended ended = openTwins()) {
            return *ended;
        }
        summary_.dateSources.assign(static_cast<std::size_t>(std::max(total_, 1)),
                                    DateSource::None);
        // `at`, as a row number, counts the rows begun: with companions rows come out of the
        // list's order, and what is not done, the progress and the pace count by it.
        const std::vector<int>& order = rows_.order();
        for (int at = 1; at < total_; ++at) {
            if (Ended ended = sortRow(at, order[static_cast<std::size_t>(at - 1)])) {
                return *ended;
            }
        }
        return finish(StopReason::None, total_);
    }

private:
    SortRecorder* record() { return recorder_ ? &*recorder_ : nullptr; }

    // The journal, when there is one: a sort it can't begin to record does not start, and one
    // whose journal fails on the way stops after the group begun.
    Ended beginJournal() {
        SortJournal* journal = host_.journal();
        if (journal == nullptr) {
            return std::nullopt;
        }
        const Result<std::int64_t> id = journal->beginSort(base_, sourcesFolder(list_, total_),
                                                           host_.choicesText(), host_.mode());
        if (!id) {
            summary_.failures.push_back({journal->path(), id.reason()});
            summary_.mode = host_.mode();
            host_.sortEnded(summary_);
            return R::failure(id.reason());
        }
        summary_.sortId = id.value();
        host_.sortBegun(id.value());
        recorder_.emplace(*journal, id.value());
        group_.setNamesComing([this](const std::vector<TransferGroup::NameComing>& coming) {
            return recorder_->namesComing(coming);
        });
        group_.setNamesGiven([this](const std::vector<TransferGroup::Outcome>& given) {
            return recorder_->namesGiven(given);
        });
        return std::nullopt;
    }

    void endRecord(SortState state) {
        if (SortRecorder* recorder = record()) {
            recorder->end(state);
            if (const std::optional<Failure> failed = recorder->takeFailure()) {
                reports_.report(failed->path, *failed);
            }
        }
    }

    // With files skipped for their content, the content index, and the destination's files
    // indexed when twins are looked for anywhere: a sort that can't use it does not start.
    Ended openTwins() {
        const TwinChoices choices{host_.skipSorted(), host_.skipIdentical()};
        if (!choices.any()) {
            return std::nullopt;
        }
        Result<std::unique_ptr<SortTwins>> opened = SortTwins::open(base_, choices, host_);
        if (!opened && opened.reason().kind == FailureKind::Cancelled) {
            return finish(StopReason::User, 1);
        }
        if (!opened) {
            reports_.report(opened.reason().path, opened.reason());
            return finish(StopReason::Fatal, 1);
        }
        twins_ = std::move(opened.value());
        committer_->setTwins(twins_.get());
        return std::nullopt;
    }

    // A row whose content the destination holds already is skipped (true), its source left
    // where it is, also in a move: its twin is a file this sort did not write, which an undo
    // could not give back and the person may change or remove. A twin looked for in a file
    // still on its way is looked for once the group so far is done.
    Result<bool> skipTwin(const std::string& source, const RowPlace& place) {
        Result<SortTwins::Answer> answer = twins_->twinOf(source, place.folder, place.name);
        if (answer && answer.value().finishGroupFirst) {
            committer_->finishGroup();
            answer = twins_->twinOf(source, place.folder, place.name);
        }
        if (!answer) {
            return Result<bool>::failure(answer.reason());
        }
        stagedBytes_ = answer.value().bytes;
        if (!answer.value().twin) {
            return Result<bool>::success(false);
        }
        const SkippedFile skipped{source, *answer.value().twin};
        host_.reportSkipped(skipped);
        summary_.skipped.push_back(skipped);
        return Result<bool>::success(true);
    }

    // Every way out finishes the group so far; an error finishes it as the committer goes.
    // `next`: the first row not begun.
    R finish(StopReason stop, int next) {
        committer_->finishSort();
        endRecord(stop == StopReason::None ? SortState::Done : SortState::Cancelled);
        summary_.completed = stop == StopReason::None;
        summary_.stop = stop;
        summary_.stopFailure = stop == StopReason::Fatal     ? reports_.fatal()
                               : stop == StopReason::Journal ? reports_.journal()
                                                             : std::nullopt;
        summary_.notDone += total_ - next + cancelled_;
        summary_.mode = host_.mode();
        host_.sortEnded(summary_);
        return R::success(summary_);
    }

    // After a row: a journal that failed, or a failure every later file would meet too, stops
    // the sort before the next row, once the group begun is finished, as "Отмена" does.
    StopReason stopAfter(int at) {
        if (at + 1 >= total_) {
            return StopReason::None;
        }
        if (SortRecorder* recorder = record(); recorder != nullptr && recorder->broken()) {
            return StopReason::Journal;
        }
        return reports_.fatal() ? StopReason::Fatal : StopReason::None;
    }

    // A row that failed on its own: reported, and the sort goes on unless the failure stops it.
    Ended rowFailed(int at, const std::string& source, const Failure& failure) {
        reports_.report(source, failure);
        if (const StopReason stop = stopAfter(at); stop != StopReason::None) {
            return finish(stop, at + 1);
        }
        return std::nullopt;
    }

    // A row whose date is no date ends the sort with its conversion error.
    R dateFailed(int at, int row, const Failure& failure) {
        // Not reported to the host: the window shows the error itself.
        summary_.failures.push_back({list_.cell(ResultsList::Path, row), failure});
        committer_->finishSort();
        endRecord(SortState::Cancelled);
        summary_.notDone += total_ - at - 1 + cancelled_;
        summary_.mode = host_.mode();
        host_.sortEnded(summary_);
        return R::failure(failure);
    }

    Ended sortRow(int at, int row) {
        host_.serviceEvents();
        if (host_.stopRequested()) {
            return finish(StopReason::User, at);
        }
        host_.showProgress(at);
        // Card clutter is counted and left where it is, its date never read.
        if (host_.skipClutter() && isCardClutter(list_.cell(ResultsList::Path, row))) {
            ++summary_.clutter;
            return std::nullopt;
        }

        const SortRule rule = host_.rule();
        std::optional<CivilDate> taken;
        if (rule == SortRule::DateTaken) {
            std::optional<TakenDate> read = readTaken(row);
            if (!read) {
                return finish(StopReason::User, at);
            }
            if (read->dated()) {
                taken = filingDate(read->date, read->secondsOfDay, host_.clockRules()).date;
            }
            summary_.dateSources[static_cast<std::size_t>(row)] =
                dateSourceOf(rule, read, !host_.undatedFolder().empty());
        } else {
            summary_.dateSources[static_cast<std::size_t>(row)] =
                dateSourceOf(rule, std::nullopt, !host_.undatedFolder().empty());
        }
        return placeRow(at, row, rule, taken);
    }

    // The date taken of `row`, counted by its source; std::nullopt: a stop was asked meanwhile.
    std::optional<TakenDate> readTaken(int row) {
        std::optional<TakenDate> read = pairedDates_.take(row, [this] {
            host_.serviceEvents();
            return !host_.stopRequested();
        });
        if (read) {
            countDate(summary_, reports_, list_.cell(ResultsList::Path, row), *read);
        }
        return read;
    }

    // Works out the row's folder and name, opens the folder and stages the file there.
    Ended placeRow(int at, int row, SortRule rule, const std::optional<CivilDate>& taken) {
        const DateLevels levels{host_.monthLevel(), host_.dayLevel(), host_.layout(),
                                host_.undatedFolder()};
        // A companion goes where its primary went, whatever its own dates say.
        const auto leader =
            companions_ ? primaryFolders_.find(rows_.primaryOf(row)) : primaryFolders_.end();
        const bool led = leader != primaryFolders_.end();
        const Result<std::string> folder =
            led ? Result<std::string>::success(leader->second)
                : destinationFolder(base_, list_, row, rule, levels, dates_, taken);
        if (!folder) {
            return dateFailed(at, row, folder.reason());
        }
        // Read now: the progress window services events, and "clear" may rewrite the row.
        const std::string source = list_.cell(ResultsList::Path, row);
        host_.showSource(source);
        const DateSource dateSource = summary_.dateSources[static_cast<std::size_t>(row)];
        // A companion takes its name from its primary's when that is given (nameLike), and no
        // number of the name template.
        const Result<RowPlace> place = led ? Result<RowPlace>::success(RowPlace{folder.value(), {}})
                                           : naming_.place(base_, folder.value(), list_, row, rule,
                                                           levels, dates_, taken, dateSource);
        if (!place) {
            return rowFailed(at, source, place.reason());
        }
        // A companion's folder is its primary's, whatever the folder template says of it.
        const std::string& path = led ? folder.value() : place.value().folder;
        if (companions_ && rows_.hasCompanions(row)) {
            primaryFolders_[row] = path;
        }
        // Before its folder is made: a file skipped for its content makes none.
        if (twins_) {
            const Result<bool> skipped = skipTwin(source, {path, place.value().name});
            if (!skipped) {
                return rowFailed(at, source, skipped.reason());
            }
            if (skipped.value()) {
                return std::nullopt;
            }
        }
        // destinationFolder() and the folder template build every folder below the base.
        const Result<KeptFolder> opened = folders_.open(base_, path.substr(base_.size()));
        if (SortRecorder* recorder = record()) {
            recorder->foldersMade(folders_.takeMade());
        }
        if (!opened) {
            return rowFailed(at, source, opened.reason());
        }
        // A row the journal doesn't know is never staged: the sort stops before it.
        if (SortRecorder* recorder = record();
            recorder != nullptr && !recorder->beforeStaging(list_, row, total_, host_.mode())) {
            return finish(StopReason::Journal, at);
        }
        StageRequest request{source,
                             path,
                             host_.mode(),
                             nullptr,
                             host_.skipIdentical() ? IdenticalTwins::Skip : IdenticalTwins::Write,
                             place.value().name,
                             false,
                             static_cast<std::size_t>(row),
                             twins_ && twins_->digestsCopies()};
        if (led) {
            request.nameLike = static_cast<std::size_t>(rows_.primaryOf(row));
        }
        request.followed = companions_ && rows_.hasCompanions(row);
        return stageRow(at, row, request, opened.value());
    }

    Ended stageRow(int at, int row, StageRequest request, const KeptFolder& folder) {
        CountingObserver counted(host_.observer());
        request.observer = &counted;
        const Status staged = group_.stage(request, folder);
        written_ += counted.bytes();
        host_.showPace({at, total_ - 1, written_,
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start_)
                            .count()});
        if (staged) {
            committer_->staged(row, request.mode);
            if (twins_) {
                twins_->staged(request.row, request.source, stagedBytes_);
            }
            if (SortRecorder* recorder = record()) {
                recorder->staged(row, request.mode);
            }
        } else if (staged.reason().kind != FailureKind::Cancelled) {
            reports_.report(request.source, staged.reason());
        } else {
            // A file cancelled in the progress window (or by a signal) is no failure to
            // report, but it is not done.
            ++cancelled_;
        }
        // A folder kept open may have gone meanwhile: after any failure (a file handled on a
        // thread reports it a few rows later) the next row opens its folder afresh, and with
        // each group the kept folders are checked to be still at their paths.
        const bool due = group_.due();
        const bool failedLater = due ? committer_->commit() : committer_->reportFinished();
        if (const StopReason stop = stopAfter(at); stop != StopReason::None) {
            return finish(stop, at + 1);
        }
        if (!staged || failedLater) {
            folders_.forget();
        } else if (due) {
            folders_.checkAgain();
        }
        return std::nullopt;
    }

    const ResultsList& list_;
    const int total_;
    const std::string& base_;
    const DateSettings& dates_;
    SortHost& host_;
    SortSummary summary_;
    RowDates rowDates_;
    RowNaming naming_;
    const bool companions_;
    const CompanionRows rows_;
    PairedDates pairedDates_;
    // The folder each primary went to, for its companions.
    std::map<int, std::string> primaryFolders_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::uint64_t written_ = 0; // by the observers of the rows done
    DestinationFolders folders_;
    TransferGroup group_;
    std::optional<SortRecorder> recorder_;
    FailureReports reports_;
    // Files skipped for their content: the content index. Before the committer, which tells
    // it the last outcomes as it goes.
    std::unique_ptr<SortTwins> twins_;
    // Made once the journal is begun; its destructor finishes the group on every way out.
    std::optional<GroupCommitter> committer_;
    int cancelled_ = 0;             // files cancelled on their way, counted as not done
    std::uint64_t stagedBytes_ = 0; // the size of the row's source, as its twin was looked for
};

} // namespace

Result<SortSummary> runSortRows(const ResultsList& list, int total, const std::string& base,
                                const DateSettings& dates, SortHost& host, DateReaders* readers) {
    return SortRun(list, total, base, dates, host, readers).run();
}

} // namespace brelk
