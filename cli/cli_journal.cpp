// `brelk undo` and `brelk journal`: the sorts' journal without a window.
#include "cli/cli_commands_run.h"
#include "cli/cli_output.h"
#include "cli/progress_line.h"

#include "commands/undo_run.h"
#include "platform/desktop/locale_settings.h"
#include "platform/posix/stop_signals.h"

namespace brelk {

namespace {

class CliUndoHost : public UndoHost {
public:
    explicit CliUndoHost(ProgressLine& progress) : progress_(progress) {}
    void serviceEvents() override {}
    bool stopRequested() const override { return stopSignal() != 0; }
    void showProgress(int done, int total) override { progress_.showCount(done, total); }

private:
    ProgressLine& progress_;
};

Result<std::unique_ptr<SortJournal>> openJournal() {
    return SortJournal::open(SortJournal::defaultPath());
}

} // namespace

int runCliUndo(const CliRequest& request) {
    Result<std::unique_ptr<SortJournal>> opened = openJournal();
    if (!opened) {
        tellError(shownFailureText(opened.reason()));
        return kCliCouldNotStart;
    }
    SortJournal& journal = *opened.value();
    std::int64_t id = 0;
    if (request.undoId) {
        id = *request.undoId;
    } else {
        const Result<JournalSort> last = lastUndoableSort(journal);
        if (!last) {
            tellError(shownFailureText(last.reason()));
            return kCliCouldNotStart;
        }
        id = last.value().id;
    }
    ProgressLine progress(currentDateSettings().timeSeparator);
    CliUndoHost host(progress);
    const Result<UndoSummary> undone = runUndo(journal, id, host);
    progress.clear();
    if (!undone) {
        tellError(shownFailureText(undone.reason()));
        return kCliCouldNotStart;
    }
    const UndoSummary& summary = undone.value();
    writeOut(undoReportLines(summary) + "\n");
    if (!summary.completed) {
        return kCliSignalBase + stopSignal();
    }
    return summary.kept.empty() ? kCliDone : kCliSomeFailed;
}

int runCliJournal(const CliRequest& request) {
    Result<std::unique_ptr<SortJournal>> opened = openJournal();
    if (!opened) {
        tellError(shownFailureText(opened.reason()));
        return kCliCouldNotStart;
    }
    const Result<std::vector<JournalSort>> sorts = opened.value()->sorts();
    if (!sorts) {
        tellError(shownFailureText(sorts.reason()));
        return kCliCouldNotStart;
    }
    for (const JournalSort& sort : sorts.value()) {
        writeOut(request.json ? journalJson(sort) : journalText(sort));
    }
    return kCliDone;
}

} // namespace brelk
