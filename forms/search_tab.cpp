// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/search_tab.h"

#include "forms/main_form.h"
#include "forms/main_form_controls.h"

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

class SearchTab::ScanHostAdapter : public ScanHost {
public:
    explicit ScanHostAdapter(SearchTab& tab) : tab_(tab) {}
    void serviceEvents() override { tab_.servicer_.service(); }
    bool stopRequested() const override { return StopRequested; }
    bool appendMode() const override { return tab_.ui_.AddBox1->isChecked(); }
    // The counter changes for every file; the label shows it at the next servicing, so that a
    // million-file scan does not lay out a label a million times.
    void showCounter(int row) override { tab_.pendingCounter_ = row; }

private:
    SearchTab& tab_;
};

SearchTab::SearchTab(QWidget& window, MainWindowControls& ui, ResultsList& list,
                     const DateSettings& dates, EventServicer& servicer, WindowActivity& activity,
                     Hooks hooks)
    : QObject(&window), window_(window), ui_(ui), list_(list), dates_(dates), servicer_(servicer),
      activity_(activity), hooks_(std::move(hooks)) {}

void SearchTab::flushCounter() {
    if (pendingCounter_ >= 0) {
        ui_.Label2->setText(TForm1::tr("В списке: %1").arg(pendingCounter_));
        pendingCounter_ = -1;
    }
}

void SearchTab::setStatusColour(const QColor& colour) {
    QPalette palette = ui_.StatusText1->palette();
    palette.setColor(QPalette::WindowText, colour);
    ui_.StatusText1->setPalette(palette);
}

void SearchTab::reset() {
    unreadFolders_.clear();
    searchedFolders_.clear();
    ui_.StatusText1->setText(TForm1::tr("Статус поиска"));
    // A search's warning goes with it.
    setStatusColour(window_.palette().color(QPalette::WindowText));
    pendingCounter_ = -1; // a count from before the reset must not come back
    ui_.Label2->setText(TForm1::tr("В списке:"));
    ui_.Label6->setText(TForm1::tr("Затрачено времени:"));
}

void SearchTab::search() {
    const WindowActivity::Scope searching(activity_, Activity::Searching);
    if (!searching.active()) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    StopRequested = false;
    if (!ui_.AddBox1->isChecked()) {
        hooks_.resetWindow(); // the command appends to the list; a fresh search starts from a reset
                              // one
    }
    ui_.FindBut->setEnabled(false);
    ui_.cancel1->setEnabled(true);
    setStatusColour(QColor(0, 124, 249));
    ui_.StatusText1->setText(TForm1::tr("Идет поиск..."));

    ScanHostAdapter host(*this);
    const std::string folder = hooks_.folder();
    const Result<SearchSummary> searched =
        runSearch(folder, ui_.ComboBox1->currentText().toStdString(), list_, dates_, host);
    if (searched) {
        searchedFolders_.push_back(folder);
    }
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
        setStatusColour(window_.palette().color(QPalette::WindowText));
        ui_.StatusText1->setText(TForm1::tr("Поиск завершен"));
    } else {
        setStatusColour(QColor(200, 0, 0));
        ui_.StatusText1->setText(TForm1::tr("Поиск завершен, не прочитано папок: %1 (см. «Отчёт»)")
                                     .arg(unreadFolders_.size()));
        hooks_.showReport(searchReportText(unreadFolders_));
    }
    hooks_.showList();
    ui_.FindBut->setEnabled(true);
    ui_.cancel1->setEnabled(false);
    ui_.SortBut->setEnabled(true);
    if (StopRequested) {
        hooks_.resetWindow();
    }
    hooks_.showElapsed(start);
    hooks_.searched();
}

} // namespace brelk
