// `brelk undo` and `brelk journal`: the sorts' journal without a window.
#include "cli/cli_commands_run.h"
#include "cli/cli_output.h"
#include "cli/progress_line.h"

#include "commands/undo_run.h"
#include "platform/desktop/failure_text.h"
#include "platform/desktop/locale_settings.h"
#include "platform/posix/stop_signals.h"

#include <unistd.h>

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
        tellError(failureText(opened.reason()));
        return kCliCouldNotStart;
    }
    SortJournal& journal = *opened.value();
    std::int64_t id = 0;
    if (request.undoId) {
        id = *request.undoId;
        if (const std::optional<std::string> missing = missingSortText(journal, id)) {
            tellError(*missing);
            return kCliCouldNotStart;
        }
    } else {
        const Result<JournalSort> last = lastUndoableSort(journal);
        if (!last) {
            tellError(failureText(last.reason()));
            return kCliCouldNotStart;
        }
        id = last.value().id;
    }
    ProgressLine progress(currentDateSettings().timeSeparator);
    CliUndoHost host(progress);
    const Result<UndoSummary> undone = runUndo(journal, id, host);
    progress.clear();
    if (!undone) {
        tellError(failureText(undone.reason()));
        return kCliCouldNotStart;
    }
    const UndoSummary& summary = undone.value();
    writeOut(undoReportText(summary) + "\n");
    if (!summary.completed) {
        return kCliSignalBase + stopSignal();
    }
    return summary.kept.empty() ? kCliDone : kCliSomeFailed;
}

int runCliJournal(const CliRequest& request) {
    Result<std::unique_ptr<SortJournal>> opened = openJournal();
    if (!opened) {
        tellError(failureText(opened.reason()));
        return kCliCouldNotStart;
    }
    const Result<std::vector<JournalSort>> sorts = opened.value()->sorts();
    if (!sorts) {
        tellError(failureText(sorts.reason()));
        return kCliCouldNotStart;
    }
    if (!request.json && isTerminal(STDOUT_FILENO)) {
        writeOut(journalHeaderText());
    }
    for (const JournalSort& sort : sorts.value()) {
        writeOut(request.json ? journalJson(sort) : journalText(sort));
    }
    return kCliDone;
}

} // namespace brelk
