// `brelk sort`: the window's search and sort, run without a window.
#include "cli/cli_commands_run.h"
#include "cli/cli_output.h"
#include "cli/progress_line.h"

#include "commands/search_run.h"
#include "commands/sort_run.h"
#include "platform/desktop/failure_text.h"
#include "platform/desktop/locale_settings.h"
#include "platform/posix/stop_signals.h"
#include "platform/transfer/writable_destination.h"

#include <map>

namespace brelk {

namespace {

bool stopAsked() {
    return stopSignal() != 0;
}

// The folders are searched one after the other into one list, as the window's append box
// does: a file found again is listed once.
class CliScanHost : public ScanHost {
public:
    explicit CliScanHost(bool append) : append_(append) {}
    void serviceEvents() override {}
    bool stopRequested() const override { return stopAsked(); }
    bool appendMode() const override { return append_; }
    void showCounter(int /*rowBeingFilled*/) override {}

private:
    bool append_;
};

// A long file asked to stop is given up as "Отмена" in its progress window gives it up: its
// source stays, nothing of it is left in the destination.
class StopOnSignal : public TransferObserver {
public:
    void begin(const std::string& /*source*/, std::uint64_t /*bytes*/) override {}
    bool progress(std::uint64_t /*done*/, std::uint64_t /*total*/) override { return !stopAsked(); }
    void end() override {}
};

class CliSortHost : public SortHost {
public:
    CliSortHost(const SortChoices& choices, SortJournal& journal, ProgressLine& progress)
        : choices_(choices), journal_(journal), progress_(progress) {}
    void serviceEvents() override {}
    bool stopRequested() const override { return stopAsked(); }
    void showProgress(int /*row*/) override {}
    void showSource(const std::string& /*source*/) override {}
    void showPace(const SortPace& pace) override { progress_.showPace(pace); }
    SortRule rule() const override { return choices_.rule; }
    bool monthLevel() const override { return choices_.month; }
    bool dayLevel() const override { return choices_.day; }
    FolderLayout layout() const override { return choices_.layout; }
    TransferMode mode() const override { return choices_.mode; }
    bool skipIdentical() const override { return choices_.skipIdentical; }
    TransferObserver* observer() override { return &stopOnSignal_; }
    void reportFailure(const std::string& source, const Failure& failure) override {
        const std::string reason = failureText(failure);
        progress_.clear();
        tellError(source + ": " + reason);
        reasons_.emplace(source, reason);
    }
    SortJournal* journal() override { return &journal_; }
    std::string choicesText() const override { return cliChoicesText(choices_); }

    // The failures reported, worded, by source.
    const std::multimap<std::string, std::string>& reasons() const { return reasons_; }

private:
    const SortChoices& choices_;
    SortJournal& journal_;
    ProgressLine& progress_;
    StopOnSignal stopOnSignal_;
    std::multimap<std::string, std::string> reasons_;
};

int stoppedStatus() {
    return kCliSignalBase + stopSignal();
}

int preview(const CliRequest& request, const ResultsList& list, const std::string& base,
            const DateSettings& dates) {
    const SortPlan plan = planSort(list, list.rowCount(), base, dates, request.choices, nullptr,
                                   [] { return !stopAsked(); });
    if (stopAsked()) {
        return stoppedStatus();
    }
    bool failed = false;
    for (const PlannedRow& row : plan.rows) {
        writeOut(request.json ? plannedJson(row, request.choices.mode) : plannedText(row));
        failed = failed || row.step == PlannedStep::Fails;
    }
    return failed || !plan.completed ? kCliSomeFailed : kCliDone;
}

// The id of the sort this process has just recorded: the newest sort into `base` begun after
// `newestBefore`.
std::optional<std::int64_t> recordedSort(SortJournal& journal, std::int64_t newestBefore,
                                         const std::string& base) {
    const Result<std::vector<JournalSort>> sorts = journal.sorts();
    if (sorts) {
        for (const JournalSort& sort : sorts.value()) {
            if (sort.id > newestBefore && sort.kind == JournalKind::Sort && sort.base == base) {
                return sort.id;
            }
        }
    }
    return std::nullopt;
}

std::int64_t newestSort(SortJournal& journal) {
    const Result<std::vector<JournalSort>> sorts = journal.sorts();
    return sorts && !sorts.value().empty() ? sorts.value().front().id : 0;
}

// Each file's outcome as the journal holds it, and the failures it never saw.
void writeOutcomes(SortJournal& journal, std::optional<std::int64_t> sortId,
                   const CliSortHost& host) {
    std::multimap<std::string, std::string> unseen = host.reasons();
    const Result<std::vector<JournalFile>> files =
        sortId ? journal.files(*sortId)
               : Result<std::vector<JournalFile>>::failure(failureOf(FailureKind::Other));
    if (files) {
        for (const JournalFile& file : files.value()) {
            std::optional<std::string> reason;
            if (const auto found = unseen.find(file.source); found != unseen.end()) {
                reason = found->second;
                unseen.erase(found);
            } else if (!file.reason.empty()) {
                reason = file.reason;
            }
            writeOut(sortedJson(file, reason));
        }
    }
    for (const auto& [source, reason] : unseen) {
        writeOut(failedJson(source, reason));
    }
}

} // namespace

int runCliSort(const CliRequest& request) {
    const DateSettings dates = currentDateSettings();
    ResultsList list;
    list.reset();
    // A folder below a source that could not be read is named at once; the sort goes on with
    // what was found, and its end says that not everything was.
    bool someUnread = false;
    for (std::size_t i = 0; i < request.sources.size(); ++i) {
        CliScanHost host(i > 0);
        const Result<SearchSummary> searched =
            runSearch(request.sources[i], request.pattern, list, dates, host);
        if (!searched) {
            tellError(request.sources[i] + ": " + failureText(searched.reason()));
            return kCliCouldNotStart;
        }
        if (!searched.value().completed) {
            return stoppedStatus();
        }
        for (const Failure& unread : searched.value().unreadFolders) {
            tellError(failureText(unread));
            someUnread = true;
        }
    }
    const auto withUnread = [someUnread](int status) {
        return status == kCliDone && someUnread ? kCliSomeFailed : status;
    };
    const std::string base = normaliseBase(request.destination);
    const int total = list.rowCount();
    // Nothing found: nothing to do, no folder made and no sort journaled. (The window's sort
    // of its one empty row ends with that row's date error, which tells a script nothing.)
    if (total <= 1 || list.cell(ResultsList::Path, 1).empty()) {
        if (!request.dryRun) {
            SortSummary nothing;
            nothing.completed = true;
            nothing.mode = request.choices.mode;
            const std::string line = sortSummaryText(nothing) + "\n";
            request.json ? writeError(line) : writeOut(line);
        }
        return withUnread(kCliDone);
    }
    if (request.dryRun) {
        return withUnread(preview(request, list, base, dates));
    }
    // As in the window: a destination no file can reach is one answer before the sort.
    if (const Status ready = prepareDestination(base); !ready) {
        tellError(failureText(ready.reason()));
        return kCliCouldNotStart;
    }
    // No one can be asked whether to go on without the journal: a sort that could not be
    // taken back does not start.
    Result<std::unique_ptr<SortJournal>> opened = SortJournal::open(SortJournal::defaultPath());
    if (!opened) {
        tellError(failureText(opened.reason()));
        return kCliCouldNotStart;
    }
    SortJournal& journal = *opened.value();
    const std::int64_t newestBefore = newestSort(journal);
    ProgressLine progress(dates.timeSeparator);
    CliSortHost host(request.choices, journal, progress);
    const Result<SortSummary> sorted = runSortRows(list, total, base, dates, host);
    progress.clear();
    if (request.json) {
        writeOutcomes(journal, recordedSort(journal, newestBefore, base), host);
    }
    if (!sorted) {
        tellError(failureText(sorted.reason()));
        return kCliSomeFailed;
    }
    const SortSummary& summary = sorted.value();
    // The summary goes where it does not mix with the JSON lines.
    const std::string line = sortSummaryText(summary) + "\n";
    request.json ? writeError(line) : writeOut(line);
    if (!summary.completed) {
        return stoppedStatus();
    }
    return withUnread(summary.failures.empty() ? kCliDone : kCliSomeFailed);
}

} // namespace brelk
