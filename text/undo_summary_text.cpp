// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/undo_summary_text.h"

#include "platform/desktop/ui_text_translated.h"
#include "text/failure_text.h"

namespace brelk {

// Words the outcome of an undo as one status line, which the report then repeats above its list of
// kept files. Both work from the summary alone and change nothing in it.
std::string undoSummaryText(const UndoSummary& summary) {
    // An undo that didn't complete is reported as interrupted whatever sortUndone says; that flag
    // only tells a full undo from a partial one.
    std::string text =
        uiText(!summary.completed ? BRELK_TR("brelk::Undo", "Отмена сортировки прервана")
               : summary.sortUndone ? BRELK_TR("brelk::Undo", "Сортировка отменена")
                                    : BRELK_TR("brelk::Undo", "Сортировка отменена не полностью"));
    // Zero counts leave no clause: restored 3 and the rest 0 add just the first one.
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
