// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/sort_run.h"

#include "commands/companion_rows.h"
#include "commands/row_dates.h"
#include "commands/row_naming.h"
#include "commands/sort_recorder.h"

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

    // The file of `row` staged in `mode`: its outcome counts as a copy or a move.
    void staged(int row, TransferMode mode) { modes_[static_cast<std::size_t>(row)] = mode; }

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
            if (!outcome.result && outcome.result.reason().kind == FailureKind::Cancelled) {
                ++summary_.notDone; // the sort stopped before the file was done
            } else if (!outcome.result) {
                reports_.report(outcome.source, outcome.result.reason());
                failed = true;
            } else if (outcome.identical) {
                ++summary_.identical;
            } else {
                ++(mode == TransferMode::Move ? summary_.moved : summary_.copied);
                if (outcome.metadataLoss.any()) {
                    reports_.note(
                        {outcome.source, NoteKind::MetadataNotKept, outcome.metadataLoss});
                }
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

} // namespace

Result<SortSummary> runSortRows(const ResultsList& list, int total, const std::string& base,
                                const DateSettings& dates, SortHost& host, DateReaders* readers) {
    using R = Result<SortSummary>;
    SortSummary summary;
    RowDates rowDates(list, total, readers);
    RowNaming naming(host.folderTemplate(), host.nameTemplate());
    const bool companions = host.companions();
    const CompanionRows rows(list, total, companions);
    PairedDates pairedDates(rowDates, rows);
    // The folder each primary went to, for its companions.
    std::map<int, std::string> primaryFolders;
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t written = 0; // by the observers of the rows done
    DestinationFolders folders;
    TransferGroup group;
    // A slow stick's sync takes seconds: the window is serviced meanwhile, and a stop asked
    // there ends the sort after the group, as one asked between rows does.
    group.setWhileWaiting([&host] { host.serviceEvents(); });
    // A stop asked ends the group begun within seconds: its files not named yet are not done.
    group.setStopAsked([&host] { return host.stopRequested(); });
    // The journal, when there is one: a sort it can't begin to record does not start, and one
    // whose journal fails on the way stops after the group begun.
    std::optional<SortRecorder> recorder;
    if (SortJournal* journal = host.journal()) {
        const Result<std::int64_t> id =
            journal->beginSort(base, sourcesFolder(list, total), host.choicesText(), host.mode());
        if (!id) {
            summary.failures.push_back({journal->path(), id.reason()});
            summary.mode = host.mode();
            host.sortEnded(summary);
            return R::failure(id.reason());
        }
        summary.sortId = id.value();
        host.sortBegun(id.value());
        recorder.emplace(*journal, id.value());
        group.setNamesComing([&recorder](const std::vector<TransferGroup::NameComing>& coming) {
            return recorder->namesComing(coming);
        });
        group.setNamesGiven([&recorder](const std::vector<TransferGroup::Outcome>& given) {
            return recorder->namesGiven(given);
        });
    }
    SortRecorder* const record = recorder ? &*recorder : nullptr;
    FailureReports reports(host, summary);
    GroupCommitter committer(group, reports, summary, base, record);
    int cancelled = 0; // files cancelled on their way, counted as not done
    const auto endRecord = [&](SortState state) {
        if (record != nullptr) {
            record->end(state);
            if (const std::optional<Failure> failed = record->takeFailure()) {
                reports.report(failed->path, *failed);
            }
        }
    };
    // Every way out finishes the group so far; an error finishes it as the committer goes.
    // `next`: the first row not begun.
    const auto finish = [&](StopReason stop, int next) {
        committer.finishSort();
        endRecord(stop == StopReason::None ? SortState::Done : SortState::Cancelled);
        summary.completed = stop == StopReason::None;
        summary.stop = stop;
        summary.stopFailure = stop == StopReason::Fatal     ? reports.fatal()
                              : stop == StopReason::Journal ? reports.journal()
                                                            : std::nullopt;
        summary.notDone += total - next + cancelled;
        summary.mode = host.mode();
        host.sortEnded(summary);
        return R::success(summary);
    };
    // After a row: a journal that failed, or a failure every later file would meet too, stops
    // the sort before the next row, once the group begun is finished, as "Отмена" does.
    const auto stopAfter = [&](int row) {
        if (row + 1 >= total) {
            return StopReason::None;
        }
        if (record != nullptr && record->broken()) {
            return StopReason::Journal;
        }
        return reports.fatal() ? StopReason::Fatal : StopReason::None;
    };
    summary.dateSources.assign(static_cast<std::size_t>(std::max(total, 1)), DateSource::None);
    // `at`, as a row number, counts the rows begun: with companions rows come out of the list's
    // order, and what is not done, the progress and the pace count by it.
    const std::vector<int>& order = rows.order();
    for (int at = 1; at < total; ++at) {
        const int row = order[static_cast<std::size_t>(at - 1)];
        host.serviceEvents();
        if (host.stopRequested()) {
            return finish(StopReason::User, at);
        }
        host.showProgress(at);
        // Card clutter is counted and left where it is, its date never read.
        if (host.skipClutter() && isCardClutter(list.cell(ResultsList::Path, row))) {
            ++summary.clutter;
            continue;
        }
        const SortRule rule = host.rule();
        std::optional<CivilDate> taken;
        std::optional<TakenDate> read;
        if (rule == SortRule::DateTaken) {
            read = pairedDates.take(row, [&host] {
                host.serviceEvents();
                return !host.stopRequested();
            });
            if (!read) {
                return finish(StopReason::User, at);
            }
            if (read->dated()) {
                taken = filingDate(read->date, read->secondsOfDay, host.clockRules()).date;
            }
            countDate(summary, reports, list.cell(ResultsList::Path, row), *read);
        }
        const std::string undated = host.undatedFolder();
        summary.dateSources[static_cast<std::size_t>(row)] =
            dateSourceOf(rule, read, !undated.empty());
        const DateLevels levels{host.monthLevel(), host.dayLevel(), host.layout(), undated};
        // A companion goes where its primary went, whatever its own dates say.
        const auto leader =
            companions ? primaryFolders.find(rows.primaryOf(row)) : primaryFolders.end();
        const Result<std::string> folder =
            leader != primaryFolders.end()
                ? Result<std::string>::success(leader->second)
                : destinationFolder(base, list, row, rule, levels, dates, taken);
        if (!folder) {
            // Not reported to the host: the window shows the error itself.
            summary.failures.push_back({list.cell(ResultsList::Path, row), folder.reason()});
            committer.finishSort();
            endRecord(SortState::Cancelled);
            summary.notDone += total - at - 1 + cancelled;
            summary.mode = host.mode();
            host.sortEnded(summary);
            return R::failure(folder.reason());
        }
        // Read now: the progress window services events, and "clear" may rewrite the row.
        const std::string source = list.cell(ResultsList::Path, row);
        host.showSource(source);
        const DateSource dateSource = summary.dateSources[static_cast<std::size_t>(row)];
        const Result<RowPlace> place =
            naming.place(base, folder.value(), list, row, rule, levels, dates, taken, dateSource);
        if (!place) {
            reports.report(source, place.reason());
            if (const StopReason stop = stopAfter(at); stop != StopReason::None) {
                return finish(stop, at + 1);
            }
            continue;
        }
        // A companion's folder is its primary's, whatever the folder template says of it.
        const std::string& path =
            leader != primaryFolders.end() ? folder.value() : place.value().folder;
        if (companions && rows.hasCompanions(row)) {
            primaryFolders[row] = path;
        }
        // destinationFolder() and the folder template build every folder below the base.
        const Result<KeptFolder> opened = folders.open(base, path.substr(base.size()));
        if (record != nullptr) {
            record->foldersMade(folders.takeMade());
        }
        if (!opened) {
            reports.report(source, opened.reason());
            if (const StopReason stop = stopAfter(at); stop != StopReason::None) {
                return finish(stop, at + 1);
            }
            continue;
        }
        // A row the journal doesn't know is never staged: the sort stops before it.
        if (record != nullptr && !record->beforeStaging(list, row, total, host.mode())) {
            return finish(StopReason::Journal, at);
        }
        CountingObserver counted(host.observer());
        const StageRequest request{source,
                                   path,
                                   host.mode(),
                                   &counted,
                                   host.skipIdentical() ? IdenticalTwins::Skip
                                                        : IdenticalTwins::Write,
                                   place.value().name,
                                   false,
                                   static_cast<std::size_t>(row)};
        const Status staged = group.stage(request, opened.value());
        written += counted.bytes();
        host.showPace({at, total - 1, written,
                       std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count()});
        if (staged) {
            committer.staged(row, request.mode);
            if (record != nullptr) {
                record->staged(row, source, request.mode);
            }
        } else if (staged.reason().kind != FailureKind::Cancelled) {
            reports.report(source, staged.reason());
        } else {
            // A file cancelled in the progress window (or by a signal) is no failure to
            // report, but it is not done.
            ++cancelled;
        }
        // A folder kept open may have gone meanwhile: after any failure (a file handled on a
        // thread reports it a few rows later) the next row opens its folder afresh, and with
        // each group the kept folders are checked to be still at their paths.
        const bool due = group.due();
        const bool failedLater = due ? committer.commit() : committer.reportFinished();
        if (const StopReason stop = stopAfter(at); stop != StopReason::None) {
            return finish(stop, at + 1);
        }
        if (!staged || failedLater) {
            folders.forget();
        } else if (due) {
            folders.checkAgain();
        }
    }
    return finish(StopReason::None, total);
}

} // namespace brelk
