// SPDX-License-Identifier: GPL-3.0-or-later
// "Свой шаблон…", the last item of "Вид папок": the template dialog it opens, and what the sort
// tab's choices do while the templates are chosen.
#include "forms/main_form.h"
#include "forms/main_form_controls.h"

#include "core/destination_rules.h"
#include "forms/error_guard.h"
#include "forms/radio_group.h"
#include "forms/template_dialog.h"

#include <QCheckBox>
#include <QComboBox>

namespace brelk {

void TForm1::connectTemplates() {
    // Chosen by the person, also again: the dialog, to write or change the templates.
    connect(ui_->LayoutBox, &QComboBox::activated, this, [this](int index) {
        if (index == kFolderLayouts) {
            guarded([this] { chooseTemplates(); });
        }
    });
    connect(ui_->LayoutBox, &QComboBox::currentIndexChanged, this, &TForm1::followLayoutChoice);
    followLayoutChoice();
}

bool TForm1::templatesChosen() const {
    return ui_->LayoutBox->currentIndex() == kFolderLayouts && templates_.has_value();
}

void TForm1::followLayoutChoice() {
    const int index = ui_->LayoutBox->currentIndex();
    if (index >= 0 && index < kFolderLayouts) {
        presetLayout_ = index;
    }
    // The folder template says every level: "Месяц" and "Число" have nothing to add.
    const bool levels = index != kFolderLayouts;
    ui_->MonthChk->setEnabled(levels);
    ui_->DayChk->setEnabled(levels);
    showLayoutExample();
}

void TForm1::chooseTemplates() {
    // The first time, the folders of the layout and levels chosen so far, and names as they are.
    const TemplateTexts texts =
        templates_.value_or(TemplateTexts{QString::fromStdString(folderPreset(DateLevels{
                                              ui_->MonthChk->isChecked(), ui_->DayChk->isChecked(),
                                              static_cast<FolderLayout>(presetLayout_)})),
                                          QString::fromLatin1(kOwnNameTemplate)});
    auto* dialog = new TemplateDialog(this, dates_, list_,
                                      static_cast<SortRule>(ui_->RadioGroup1->itemIndex()), texts);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        templates_ = dialog->texts();
        ui_->LayoutBox->setCurrentIndex(kFolderLayouts);
        showLayoutExample();
    });
    // Without templates to go by, the item is left for the layout chosen before it.
    connect(dialog, &QDialog::rejected, this, [this] {
        if (!templates_) {
            ui_->LayoutBox->setCurrentIndex(presetLayout_);
        }
    });
    dialog->open();
}

void TForm1::applyTemplates(SortChoices& choices) const {
    if (!templatesChosen()) {
        return;
    }
    if (const QString refused = templateRefusal(*templates_, dates_); !refused.isEmpty()) {
        throw BrelkError(refused.toStdString());
    }
    ReadTemplates read = readTemplates(*templates_);
    choices.folders = std::move(read.folders);
    choices.names = std::move(read.names);
}

} // namespace brelk
