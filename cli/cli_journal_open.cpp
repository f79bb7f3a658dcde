// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_journal_open.h"

#include "cli/cli_commands_run.h"
#include "cli/cli_output.h"
#include "platform/desktop/journal_settings.h"
#include "platform/desktop/ui_text_translated.h"
#include "text/failure_text.h"

namespace brelk {

// Opens the journal and, if the failure is one worth setting the old journal aside for, moves it
// away, says so and opens a new one; if the move fails, the first failure is returned.
Result<std::unique_ptr<SortJournal>> openCliJournal() {
    const std::string path = SortJournal::defaultPath();
    Result<std::unique_ptr<SortJournal>> opened = SortJournal::open(path);
    if (opened || !SortJournal::worthSettingAside(opened.reason())) {
        return opened;
    }
    const Result<std::string> aside = SortJournal::setAside(path);
    if (!aside) {
        return opened;
    }
    writeError("brelk: " + shownFailureText(opened.reason()) + "\n" +
               uiText(BRELK_TR("brelk::Cli", "brelk: старый журнал сохранён как «%1», начат новый"),
                      {aside.value()}) +
               "\n");
    // This second attempt may fail as well; its failure goes to the caller without another try.
    return SortJournal::open(path);
}

JournalRetention storedRetention() {
    const JournalRetention defaults;
    const KeptSorts kept = keptSortsSetting({defaults.sorts, defaults.days});
    return {kept.sorts, kept.days};
}

// Returns nothing, so a failed prune cannot change the outcome of the sort before it.
void pruneAfterSort(SortJournal& journal) {
    if (const Result<JournalPruned> pruned = journal.prune(storedRetention()); !pruned) {
        tellError(shownFailureText(pruned.reason()));
    }
}

} // namespace brelk
