// SPDX-License-Identifier: GPL-3.0-or-later
// "Предпросмотр" of the second tab: what "Сортировать" would do now, nothing written.
#include "forms/main_form.h"
#include "forms/main_form_controls.h"

#include "commands/sort_plan.h"
#include "forms/sort_preview_window.h"

#include <QToolButton>

namespace brelk {

void TForm1::PreviewButClick() {
    // The base as the sort will normalise it, without writing it back into the edit.
    const std::string base = normaliseBase(sortFolderBytes());
    SortPlan plan = planSort(list_, list_.rowCount(), base, dates_, sortChoices());
    if (previewWindow_ == nullptr) {
        previewWindow_ = new SortPreviewWindow(this);
        // The sort starts as a click of its own button would start it, if it still may.
        connect(previewWindow_, &SortPreviewWindow::sortRequested, this, [this] {
            if (ui_->SortBut->isEnabled()) {
                ui_->SortBut->click();
            }
        });
    }
    previewWindow_->setPlan(std::move(plan), base, sortChoices().mode);
    previewWindow_->show();
    previewWindow_->raise();
    previewWindow_->activateWindow();
}

} // namespace brelk
