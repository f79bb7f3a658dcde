// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's ways into the commands, and the "Вид папок" example of the sort tab.
#include "forms/main_form.h"
#include "forms/main_form_controls.h"

#include "core/clock_shift.h"
#include "core/destination_rules.h"
#include "forms/radio_group.h"
#include "forms/template_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace brelk {

void TForm1::connectKeyboard() {
    // Tab and Backtab move between the controls, not between the grid's cells: the arrows do that.
    ui_->StringGrid1->setTabKeyNavigation(false);
    // Enter where the folder or the pattern is typed presses "Поиск", as a click would.
    const auto search = [this] {
        if (ui_->FindBut->isEnabled()) {
            ui_->FindBut->click();
        }
    };
    connect(ui_->Edit2, &QLineEdit::returnPressed, this, search);
    connect(ui_->ComboBox1->lineEdit(), &QLineEdit::returnPressed, this, search);
}

void TForm1::showLayoutExample() {
    if (templatesChosen()) {
        // The folder and the name a photo of today gets by the templates, as the dialog shows.
        const Result<RowPlace> place = todaysExample(readTemplates(*templates_), dates_);
        const QString shown =
            place ? tr("Пример: %1")
                        .arg(QString::fromStdString(place.value().folder +
                                                    (place.value().name.empty()
                                                         ? std::string("IMG_0001.JPG")
                                                         : place.value().name)))
                  : templateRefusal(*templates_, dates_);
        ui_->LayoutExample->setText(shown);
        ui_->LayoutExample->setToolTip(shown);
        return;
    }
    ui_->LayoutExample->setToolTip(QString());
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const DateLevels levels{ui_->MonthChk->isChecked(), ui_->DayChk->isChecked(),
                            static_cast<FolderLayout>(presetLayout_)};
    CivilDate shown{today.year(), today.month(), today.day()};
    // By date taken, a photo taken now goes by the camera's clock as "Часы камеры" set it.
    if (static_cast<SortRule>(ui_->RadioGroup1->itemIndex()) == SortRule::DateTaken) {
        shown = filingDate(shown, now.time().msecsSinceStartOfDay() / 1000, clock_).date;
    }
    std::string path = DateFolder(shown, levels, dates_);
    path.pop_back(); // the last level's separator
    const QString text = QString::fromStdString(path);
    // A day under the year alone ("2015/03") reads as a month: say what it holds.
    ui_->LayoutExample->setText(
        levels.day && !levels.month
            ? tr("Пример: %1 (число %2 любого месяца)").arg(text).arg(shown.day)
            : tr("Пример: %1").arg(text));
}

} // namespace brelk
