// SPDX-License-Identifier: GPL-3.0-or-later
// `brelk undo` and `brelk journal`: the sorts' journal without a window.
#include "cli/cli_commands_run.h"
#include "cli/cli_journal_open.h"
#include "cli/cli_output.h"
#include "cli/progress_line.h"

#include "commands/undo_plan.h"
#include "commands/undo_run.h"
#include "platform/desktop/locale_settings.h"
#include "platform/desktop/ui_text_translated.h"
#include "platform/posix/stop_signals.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace brelk {

namespace {

// Takes back a past sort, and lists or prunes the journal, from a terminal or a script. Both
// commands open the journal first and return kCliCouldNotStart if that or a later step on it
// fails. runCliUndo then settles on a sort, gets a plan from planUndo, prints it, asks if needed
// and hands the same plan to runUndo. CliUndoHost links that run to the terminal: it passes counts
// to the progress line and reports a stop signal, so installStopSignals() has to come before.
class CliUndoHost : public UndoHost {
public:
    explicit CliUndoHost(ProgressLine& progress) : progress_(progress) {}
    void serviceEvents() override {}
    bool stopRequested() const override { return stopSignal() != 0; }
    void showProgress(int done, int total) override { progress_.showCount(done, total); }

private:
    // Borrowed: the line has to outlive the host, as the order of declaration in runCliUndo
    // ensures.
    ProgressLine& progress_;
};

// Whether the person at the terminal says yes; anything else, or no terminal, is no.
bool askedYes(const std::string& question) {
    // Asked on standard error, so the question stays out of redirected output.
    writeError(question + " [y/N] ");
    std::string answer;
    // End of input counts as no. The line break stands in for the Enter that never came, so later
    // output starts on its own line.
    if (!std::getline(std::cin, answer)) {
        writeError("\n");
        return false;
    }
    // Only the beginning counts, so "yes" and "да" pass too. The Russian letter takes more than
    // one byte in UTF-8 and so cannot be compared with answer[0].
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y' || answer.rfind("д", 0) == 0 ||
                               answer.rfind("Д", 0) == 0);
}

} // namespace

int runCliUndo(const CliRequest& request) {
    Result<std::unique_ptr<SortJournal>> opened = openCliJournal();
    if (!opened) {
        tellError(shownFailureText(opened.reason()));
        return kCliCouldNotStart;
    }
    SortJournal& journal = *opened.value();
    // The newest sort is taken back only for someone who sees which one it is: a script names
    // it or says --yes, so that a second `brelk undo` never walks into an older sort unasked.
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    // A dry run is let through, as it returns before anything is undone.
    if (!request.undoId && !request.yes && !request.dryRun && !terminal) {
        tellError(uiText(BRELK_TR("brelk::Cli", "без терминала укажите номер сортировки или "
                                                "--yes")));
        return kCliUsage;
    }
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
            tellError(shownFailureText(last.reason()));
            return kCliCouldNotStart;
        }
        id = last.value().id;
    }
    const Result<UndoPlan> plan = planUndo(journal, id);
    if (!plan) {
        tellError(shownFailureText(plan.reason()));
        return kCliCouldNotStart;
    }
    writeOut(undoPlanText(plan.value()));
    if (request.dryRun) {
        return kCliDone;
    }
    // Without a terminal nobody is asked: the check above has made sure that a number was given in
    // that case.
    if (!request.yes && terminal &&
        !askedYes(
            uiText(BRELK_TR("brelk::Cli", "Отменить сортировку № %1?"), {std::to_string(id)}))) {
        writeOut(uiText(BRELK_TR("brelk::Cli", "Ничего не сделано.")) + "\n");
        return kCliDone;
    }
    ProgressLine progress(currentDateSettings().timeSeparator);
    CliUndoHost host(progress);
    const Result<UndoSummary> undone = runUndo(journal, plan.value(), host);
    // The progress line has to go before the report or an error is written, or the two would run
    // together.
    progress.clear();
    if (!undone) {
        tellError(shownFailureText(undone.reason()));
        return kCliCouldNotStart;
    }
    const UndoSummary& summary = undone.value();
    writeOut(undoReportLines(summary) + "\n");
    // Not completed means stopped by a signal: Ctrl-C is signal 2 and gives 128 + 2 = 130.
    if (!summary.completed) {
        return kCliSignalBase + stopSignal();
    }
    // Files left as they were, or a sort not undone as a whole, count as partial failure although
    // the run reached its end.
    return summary.kept.empty() && summary.sortUndone ? kCliDone : kCliSomeFailed;
}

int runCliJournal(const CliRequest& request) {
    Result<std::unique_ptr<SortJournal>> opened = openCliJournal();
    if (!opened) {
        tellError(shownFailureText(opened.reason()));
        return kCliCouldNotStart;
    }
    // Pruning takes the whole call: nothing is listed, and --json has no effect.
    if (request.prune) {
        const Result<JournalPruned> pruned = opened.value()->prune(storedRetention());
        if (!pruned) {
            tellError(shownFailureText(pruned.reason()));
            return kCliCouldNotStart;
        }
        // Rounds up, so that a few bytes do not show as 0: 1 and 1024 bytes give 1, 1025 give 2.
        const auto kib = [](std::int64_t bytes) { return std::to_string((bytes + 1023) / 1024); };
        writeOut(uiText(BRELK_TR("brelk::Cli", "Удалено из журнала: %1; его размер: %2 КиБ "
                                               "(было %3 КиБ)"),
                        {std::to_string(pruned.value().sorts), kib(pruned.value().bytesAfter),
                         kib(pruned.value().bytesBefore)}) +
                 "\n");
        return kCliDone;
    }
    const Result<std::vector<JournalSort>> sorts = opened.value()->sorts();
    if (!sorts) {
        tellError(shownFailureText(sorts.reason()));
        return kCliCouldNotStart;
    }
    // The header is for people; a pipe or a file gets the rows alone.
    if (!request.json && isTerminal(STDOUT_FILENO)) {
        writeOut(journalHeaderText());
    }
    for (const JournalSort& sort : sorts.value()) {
        writeOut(request.json ? journalJson(sort) : journalText(sort));
    }
    return kCliDone;
}

} // namespace brelk
