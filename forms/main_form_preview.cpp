// SPDX-License-Identifier: GPL-3.0-or-later
// "Предпросмотр" of the second tab: what "Сортировать" would do now, nothing written.
#include "forms/main_form.h"

#include "commands/sort_plan.h"
#include "forms/radio_group.h"
#include "forms/sort_preview_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

namespace brelk {

SortChoices TForm1::sortChoices() const {
    SortChoices choices;
    choices.rule = static_cast<SortRule>(RadioGroup1->itemIndex());
    choices.month = MonthChk->isChecked();
    choices.day = DayChk->isChecked();
    choices.layout = static_cast<FolderLayout>(LayoutBox->currentIndex());
    choices.mode = RadioGroup2->itemIndex() == 1 ? TransferMode::Move : TransferMode::Copy;
    choices.skipIdentical = SkipIdenticalChk->isChecked();
    choices.skipClutter = SkipClutterChk->isChecked();
    return choices;
}

void TForm1::PreviewButClick() {
    // The base as the sort will normalise it, without writing it back into the edit.
    const std::string base = normaliseBase(sortFolderBytes());
    SortPlan plan = planSort(list_, list_.rowCount(), base, dates_, sortChoices());
    if (previewWindow_ == nullptr) {
        previewWindow_ = new SortPreviewWindow(this);
        // The sort starts as a click of its own button would start it, if it still may.
        connect(previewWindow_, &SortPreviewWindow::sortRequested, this, [this] {
            if (SortBut->isEnabled()) {
                SortBut->click();
            }
        });
    }
    previewWindow_->setPlan(std::move(plan), base, sortChoices().mode);
    previewWindow_->show();
    previewWindow_->raise();
    previewWindow_->activateWindow();
}

} // namespace brelk
