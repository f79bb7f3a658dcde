// SPDX-License-Identifier: GPL-3.0-or-later
// The search command: "Поиск", "Отмена" and "clear" of the first tab.
#include "forms/main_form.h"

#include "commands/search_run.h"
#include "forms/results_table_model.h"
#include "forms/stop_flag.h"
#include "text/search_report_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <cerrno>

namespace brelk {

class TForm1::ScanHostAdapter : public ScanHost {
public:
    explicit ScanHostAdapter(TForm1& form) : form_(form) {}
    void serviceEvents() override { form_.servicer_.service(); }
    bool stopRequested() const override { return StopRequested; }
    bool appendMode() const override { return form_.AddBox1->isChecked(); }
    void showCounter(int row) override { form_.showCounter(row); }

private:
    TForm1& form_;
};

// The counter changes for every file; the label shows it at the next servicing, so that a
// million-file scan does not lay out a label a million times.
void TForm1::showCounter(int row) {
    pendingCounter_ = row;
}

void TForm1::flushCounter() {
    if (pendingCounter_ >= 0) {
        Label2->setText(tr("В списке: %1").arg(pendingCounter_));
        pendingCounter_ = -1;
    }
}

void TForm1::setStatusColour(const QColor& colour) {
    QPalette palette = StatusText1->palette();
    palette.setColor(QPalette::WindowText, colour);
    StatusText1->setPalette(palette);
}

void TForm1::FindButClick() {
    const auto start = std::chrono::steady_clock::now();
    StopRequested = false;
    if (!AddBox1->isChecked()) {
        ResetToIdle(); // the command appends to the list; a fresh search starts from a reset one
    }
    FindBut->setEnabled(false);
    cancel1->setEnabled(true);
    setStatusColour(QColor(0, 124, 249));
    StatusText1->setText(tr("Идет поиск..."));

    ScanHostAdapter host(*this);
    const Result<SearchSummary> searched =
        runSearch(searchFolderBytes(), ComboBox1->currentText().toStdString(), list_, dates_, host);
    flushCounter();

    // A folder it could not read leaves the list as this window has always left it (without
    // that folder's files), but is no longer passed over in silence: the status says how many,
    // the report which and why. An appended search adds its own to those of the list. A folder
    // text that names no folder (the first start's "НЕ ВЫБРАНА") still just finds nothing.
    if (!searched && searched.reason().error != ENOENT && searched.reason().error != ENOTDIR) {
        Failure unreadStart = searched.reason();
        unreadStart.step = FailureStep::ReadingFolder;
        unreadFolders_.push_back(std::move(unreadStart));
    } else if (searched) {
        unreadFolders_.insert(unreadFolders_.end(), searched.value().unreadFolders.begin(),
                              searched.value().unreadFolders.end());
    }
    if (unreadFolders_.empty()) {
        setStatusColour(palette().color(QPalette::WindowText));
        StatusText1->setText(tr("Поиск завершен"));
    } else {
        setStatusColour(QColor(200, 0, 0));
        StatusText1->setText(
            tr("Поиск завершен, не прочитано папок: %1 (см. «Отчёт»)").arg(unreadFolders_.size()));
        showReport(searchReportText(unreadFolders_));
    }
    syncView();
    FindBut->setEnabled(true);
    cancel1->setEnabled(false);
    SortBut->setEnabled(true);
    if (StopRequested) {
        ResetToIdle();
    }
    ShowElapsedTime(start);
}

void TForm1::Cancel1Click() {
    StopRequested = true;
    ResetToIdle();
    ProgressBar1->setValue(0);
}

void TForm1::clearClick() {
    ResetToIdle();
}

} // namespace brelk
