// SPDX-License-Identifier: GPL-3.0-or-later
// The commands as the window's handlers: each goes to its tab's controller or to the journal's
// actions; what they share (the report, the list's lock, the stops) is the window's.
#include "forms/main_form.h"
#include "forms/main_form_controls.h"

#include "forms/journal_actions.h"
#include "forms/search_tab.h"
#include "forms/sort_report_window.h"
#include "forms/sort_tab.h"
#include "forms/stop_flag.h"
#include "forms/transfer_windows.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace brelk {

// Passes clicks on to searchTab_, sortTab_ and journalActions_, and handles here what they have in
// common. showReport() stores a report's text and ReportButClick() opens a window on it; the two
// Cancel handlers raise StopRequested, a flag outside the class, before they put the window back
// to idle.
void TForm1::FindButClick() {
    searchTab_->search();
}

void TForm1::Cancel1Click() {
    StopRequested = true;
    ResetToIdle();
    ui_->ProgressBar1->setValue(0);
}

void TForm1::clearClick() {
    ResetToIdle();
}

void TForm1::UndoLastSortClick() {
    journalActions_->undoLast();
}

void TForm1::SortJournalClick() {
    journalActions_->openWindow();
}

void TForm1::SortButClick() {
    sortTab_->sort();
}

void TForm1::showSortSummary(const SortSummary& summary, const QString& alsoTold) {
    sortTab_->showSummary(summary, alsoTold);
}

void TForm1::OpenDestinationButClick() {
    sortTab_->openDestination();
}

void TForm1::showReport(std::string text) {
    // Stored even when no window exists yet, since ReportButClick() reads it when it makes one.
    lastReport_ = std::move(text);
    ui_->ReportBut->show();
    if (reportWindow_ != nullptr) {
        reportWindow_->setReport(lastReport_);
    }
}

void TForm1::ReportButClick() {
    // Made on the first click and reused; later texts reach it through showReport(). raise() and
    // activateWindow() bring it forward when it is already open behind others.
    if (reportWindow_ == nullptr) {
        reportWindow_ = new SortReportWindow(this);
        reportWindow_->setReport(lastReport_);
    }
    reportWindow_->show();
    reportWindow_->raise();
    reportWindow_->activateWindow();
}

void TForm1::setListEditable(bool editable) {
    ui_->FindBut->setEnabled(editable);
    ui_->clear->setEnabled(editable);
    ui_->AddBox1->setEnabled(editable);
}

void TForm1::setTransferWindows(std::unique_ptr<TransferWindows> windows) {
    // Takes ownership; the object held before is destroyed here, so nothing may still be using it.
    transferWindows_ = std::move(windows);
}

void TForm1::Cancel2Click() {
    StopRequested = true;
    ResetToIdle();
    ui_->ProgressBar1->setValue(0);
}

} // namespace brelk
