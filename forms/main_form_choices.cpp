// SPDX-License-Identifier: GPL-3.0-or-later
// The window's choices as values: the sort tab's for a sort or its preview, both tabs' for
// keeping them between starts.
#include "forms/main_form.h"
#include "forms/main_form_controls.h"

#include "core/clock_shift.h"
#include "core/undated_folder.h"
#include "forms/camera_clock_dialog.h"
#include "forms/error_guard.h"
#include "forms/radio_group.h"
#include "forms/template_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace brelk {

// Carries the choices between the window's controls and plain values, in both directions.
// sortChoices() is strict: undatedFolder() and applyTemplates() throw when a name or a template is
// refused. windowChoices() writes the controls out without those checks, and applyWindowChoices()
// puts back what is present and usable and leaves the rest as it stands. clock_ and templates_
// hold the dialogs' answers between calls, and both directions go through them.
SortChoices TForm1::sortChoices() const {
    SortChoices choices;
    choices.rule = static_cast<SortRule>(ui_->RadioGroup1->itemIndex());
    choices.month = ui_->MonthChk->isChecked();
    choices.day = ui_->DayChk->isChecked();
    // The box's last item, at index kFolderLayouts, is no FolderLayout, so the preset chosen
    // before it is what gets cast; applyTemplates() below then puts in the templates.
    choices.layout = static_cast<FolderLayout>(presetLayout_);
    // Any index but 1 means Copy, so files are moved only when that item is the one selected.
    choices.mode = ui_->RadioGroup2->itemIndex() == 1 ? TransferMode::Move : TransferMode::Copy;
    choices.skipIdentical = ui_->SkipIdenticalChk->isChecked();
    choices.skipClutter = ui_->SkipClutterChk->isChecked();
    choices.skipSorted = ui_->SkipSortedChk->isChecked();
    choices.companions = ui_->CompanionsChk->isChecked();
    choices.undated = undatedFolder();
    choices.clock = clock_;
    applyTemplates(choices);
    return choices;
}

// An empty result means no such folder. The name is checked only when it would be used: with
// another rule selected, "a/b" left in the edit gives an empty result, while under DateTaken with
// the box ticked it throws and the caller gets no choices at all.
std::string TForm1::undatedFolder() const {
    if (!ui_->UndatedChk->isChecked() ||
        static_cast<SortRule>(ui_->RadioGroup1->itemIndex()) != SortRule::DateTaken) {
        return {};
    }
    const std::string name = ui_->UndatedEdit->text().toStdString();
    if (const Status checked = checkUndatedFolder(name); !checked) {
        throw BrelkError(tr("«%1» не годится как папка для файлов без даты: нужно одно имя, "
                            "без / \\ : * ? \" < > | и без точки или пробела в конце.")
                             .arg(ui_->UndatedEdit->text())
                             .toStdString());
    }
    return name;
}

void TForm1::connectUndatedFolder() {
    for (int i = 0; i < ui_->RadioGroup1->count(); ++i) {
        // Changing the rule toggles both the button left and the one chosen, so the slot can run
        // twice; it works everything out afresh from the controls, so the last run settles the
        // state.
        connect(ui_->RadioGroup1->item(i), &QRadioButton::toggled, this,
                &TForm1::followUndatedChoice);
    }
    connect(ui_->UndatedChk, &QCheckBox::toggled, this, &TForm1::followUndatedChoice);
    connect(ui_->ClockBut, &QPushButton::clicked, this, &TForm1::ClockButClick);
    // No signal has come for the state the controls start in, so it is applied once by hand.
    followUndatedChoice();
}

void TForm1::ClockButClick() {
    auto* dialog = new CameraClockDialog(clock_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is still alive here: closing deletes it through the event loop, after accepted
    // has been handled. Cancelling leaves clock_ as it was.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        clock_ = dialog->rules();
        showLayoutExample();
    });
    dialog->open();
}

// Disabling UndatedChk doesn't untick it, so the choice comes back with the rule; undatedFolder()
// therefore has to test the rule as well as the tick.
void TForm1::followUndatedChoice() {
    const bool taken = static_cast<SortRule>(ui_->RadioGroup1->itemIndex()) == SortRule::DateTaken;
    ui_->UndatedChk->setEnabled(taken);
    ui_->UndatedEdit->setEnabled(taken && ui_->UndatedChk->isChecked());
    ui_->ClockBut->setEnabled(taken);
    // The clock's rules show in the example under this rule only.
    showLayoutExample();
}

WindowChoices TForm1::windowChoices() const {
    WindowChoices choices;
    // The edit's own start text is no folder.
    if (ui_->Edit2->text() != tr("НЕ ВЫБРАНА")) {
        choices.searchFolder = searchFolderBytes();
    }
    choices.sortFolder = sortFolderBytes();
    choices.pattern = ui_->ComboBox1->currentText();
    choices.rule = ui_->RadioGroup1->itemIndex();
    choices.mode = ui_->RadioGroup2->itemIndex();
    // The raw index, template item included, unlike in sortChoices(), so that applyWindowChoices()
    // can select that item again.
    choices.layout = ui_->LayoutBox->currentIndex();
    choices.month = ui_->MonthChk->isChecked();
    choices.day = ui_->DayChk->isChecked();
    choices.skipIdentical = ui_->SkipIdenticalChk->isChecked();
    choices.skipClutter = ui_->SkipClutterChk->isChecked();
    choices.skipSorted = ui_->SkipSortedChk->isChecked();
    choices.companions = ui_->CompanionsChk->isChecked();
    choices.undatedFolder = ui_->UndatedChk->isChecked();
    choices.undatedName = ui_->UndatedEdit->text();
    choices.clockShift = QString::fromStdString(clockShiftText(clock_.shiftMinutes));
    choices.dayStart = QString::fromStdString(dayStartText(clock_.dayStartMinutes));
    choices.eject = ui_->EjectChk->isChecked();
    choices.templates = templates_;
    return choices;
}

namespace {

// With a count of 3, indexes 0 to 2 are applied; -1, 3 or a missing value leave the selection
// alone.
void applyIndex(const std::optional<int>& index, int count, const std::function<void(int)>& apply) {
    if (index && *index >= 0 && *index < count) {
        apply(*index);
    }
}

void applyCheck(const std::optional<bool>& checked, QCheckBox* box) {
    if (checked) {
        box->setChecked(*checked);
    }
}

} // namespace

void TForm1::applyWindowChoices(const WindowChoices& choices) {
    if (choices.searchFolder) {
        setSearchFolder(*choices.searchFolder);
    }
    if (choices.sortFolder) {
        setSortFolder(*choices.sortFolder);
    }
    if (choices.pattern) {
        ui_->ComboBox1->setEditText(*choices.pattern);
    }
    applyIndex(choices.rule, ui_->RadioGroup1->count(),
               [this](int index) { ui_->RadioGroup1->setItemIndex(index); });
    applyIndex(choices.mode, ui_->RadioGroup2->count(),
               [this](int index) { ui_->RadioGroup2->setItemIndex(index); });
    // Set before the layout index, because the check below reads templates_ to decide whether the
    // template item may stay selected.
    if (choices.templates) {
        templates_ = choices.templates;
    }
    applyIndex(choices.layout, ui_->LayoutBox->count(),
               [this](int index) { ui_->LayoutBox->setCurrentIndex(index); });
    // Templates that can't be used (none kept, or a text edited by hand) leave the first layout.
    if (ui_->LayoutBox->currentIndex() == kFolderLayouts &&
        (!templates_ || !templateRefusal(*templates_, dates_).isEmpty())) {
        ui_->LayoutBox->setCurrentIndex(0);
    }
    applyCheck(choices.month, ui_->MonthChk);
    applyCheck(choices.day, ui_->DayChk);
    applyCheck(choices.skipIdentical, ui_->SkipIdenticalChk);
    applyCheck(choices.skipClutter, ui_->SkipClutterChk);
    applyCheck(choices.skipSorted, ui_->SkipSortedChk);
    applyCheck(choices.companions, ui_->CompanionsChk);
    applyCheck(choices.undatedFolder, ui_->UndatedChk);
    applyCheck(choices.eject, ui_->EjectChk);
    if (choices.undatedName && !choices.undatedName->isEmpty()) {
        ui_->UndatedEdit->setText(*choices.undatedName);
    }
    // Read as the command line reads them; a text that is none is passed by.
    if (choices.clockShift) {
        // Shift and day start are parsed separately, so a bad one keeps its present minutes
        // without holding back the other.
        if (const std::optional<int> shift = parseClockShift(choices.clockShift->toStdString())) {
            clock_.shiftMinutes = *shift;
        }
    }
    if (choices.dayStart) {
        if (const std::optional<int> start = parseDayStart(choices.dayStart->toStdString())) {
            clock_.dayStartMinutes = *start;
        }
    }
    // clock_ is a plain member and changing it signals nothing, so the example has to be refreshed
    // by hand.
    showLayoutExample();
}

} // namespace brelk
