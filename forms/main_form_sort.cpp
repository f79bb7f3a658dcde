// SPDX-License-Identifier: GPL-3.0-or-later
// The sort command: "Сортировать" and "Отмена" of the second tab.
#include "forms/main_form.h"

#include "commands/sort_run.h"
#include "core/destination_rules.h"
#include "core/shorten_path.h"
#include "forms/error_guard.h"
#include "forms/question_box.h"
#include "forms/radio_group.h"
#include "forms/sort_report_window.h"
#include "forms/stop_flag.h"
#include "forms/transfer_windows.h"
#include "platform/desktop/folder_link.h"
#include "platform/transfer/writable_destination.h"
#include "text/failure_text.h"
#include "text/sort_summary_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace brelk {

class TForm1::SortHostAdapter : public SortHost {
public:
    explicit SortHostAdapter(TForm1& form) : form_(form) {}
    void serviceEvents() override { form_.servicer_.service(); }
    bool stopRequested() const override { return StopRequested; }
    void showProgress(int row) override { form_.ProgressBar1->setValue(row); }
    void showSource(const std::string& source) override {
        form_.Label4->setText(QString::fromStdString(ShortenPath(source, 100)));
    }
    void showPace(const SortPace& pace) override { form_.showPace(pace); }
    SortRule rule() const override { return form_.sortChoices().rule; }
    bool monthLevel() const override { return form_.sortChoices().month; }
    bool dayLevel() const override { return form_.sortChoices().day; }
    FolderLayout layout() const override { return form_.sortChoices().layout; }
    TransferMode mode() const override { return form_.sortChoices().mode; }
    bool skipIdentical() const override { return form_.sortChoices().skipIdentical; }
    bool skipClutter() const override { return form_.sortChoices().skipClutter; }
    TransferObserver* observer() override { return form_.transferWindows_.get(); }
    void reportFailure(const std::string& source, const Failure& failure) override {
        form_.transferWindows_->reportFailure(source, failureText(failure));
    }
    void sortEnded(const SortSummary& summary) override { form_.lastSort_ = summary; }
    SortJournal* journal() override { return form_.recordingJournal_; }
    std::string choicesText() const override { return form_.choicesText().toStdString(); }

private:
    TForm1& form_;
};

void TForm1::SortButClick() {
    const auto start = std::chrono::steady_clock::now();
    SortBut->setEnabled(false);
    Cancel2->setEnabled(true);
    OpenDestinationBut->hide();
    Label4->setToolTip(QString()); // the last summary's
    // The sort reads the list row by row: nothing may rewrite it meanwhile.
    setListEditable(false);
    const int total = list_.rowCount();
    ProgressBar1->setMaximum(total);
    // The folder's own bytes, as chosen in the dialog, while its edit shows it unchanged.
    const std::string base = normaliseBase(sortFolderBytes());
    setSortFolder(base);
    // A destination no file can reach is one answer before the sort, not one box per file. An
    // empty list makes no folder, as it always has.
    if (total > 1 && !list_.cell(ResultsList::Path, 1).empty()) {
        if (const Status ready = prepareDestination(base); !ready) {
            SortBut->setEnabled(true);
            Cancel2->setEnabled(false);
            setListEditable(true);
            throw BrelkError(failureText(ready.reason()));
        }
    }
    // A sort the journal can't record can't be taken back: the person is told once, first.
    recordingJournal_ = sortJournal();
    if (recordingJournal_ == nullptr &&
        !askQuestion(tr("%1. Сортировку нельзя будет отменить. Продолжить без журнала?")
                         .arg(QString::fromStdString(failureText(*journalProblem_))))) {
        SortBut->setEnabled(true);
        Cancel2->setEnabled(false);
        setListEditable(true);
        return;
    }
    transferWindows_->beginSort();
    ReportBut->hide();
    // The list's own gaps go into the sort's report; a finished sort resets the list with them.
    const std::vector<Failure> unreadFolders = unreadFolders_;
    SortHostAdapter host(*this);
    const Result<SortSummary> sorted = runSortRows(list_, total, base, dates_, host);
    if (!sorted) {
        // The sort is over: the list is no longer read, and may be searched or cleared again.
        setListEditable(true);
        showSortEnd(unreadFolders);
        throw BrelkError(failureText(sorted.reason()));
    }
    // A sort stopped by a full or gone disk, or by its journal, ends as one that ran out of
    // rows: no one pressed "Отмена", which resets the window itself.
    if (sorted.value().stop != StopReason::User) {
        ResetToIdle();
        ShowElapsedTime(start);
        lastDestination_ = base;
        OpenDestinationBut->show();
    }
    showSortEnd(unreadFolders);
}

void TForm1::showSortSummary(const SortSummary& summary) {
    const std::vector<std::string> parts = sortSummaryParts(summary);
    QStringList shown;
    for (const std::string& part : parts) {
        shown << QString::fromStdString(part);
    }
    const QString whole = shown.join(QStringLiteral("; "));
    Label4->setText(whole);
    Label4->setToolTip(QString());
    while (shown.size() > 1 && Label4->heightForWidth(Label4->width()) > Label4->height()) {
        shown.removeLast();
        Label4->setText(shown.join(QStringLiteral("; ")) + QStringLiteral("; …"));
        Label4->setToolTip(whole);
    }
}

void TForm1::showSortEnd(const std::vector<Failure>& unreadFolders) {
    showSortSummary(lastSort_);
    showReport(sortReportText(lastSort_, unreadFolders));
    showJournal();
}

void TForm1::showReport(std::string text) {
    lastReport_ = std::move(text);
    ReportBut->show();
    if (reportWindow_ != nullptr) {
        reportWindow_->setReport(lastReport_);
    }
}

// Joins the captions of the chosen rule and the ticked levels with commas: a rule "A&bc" with a
// ticked level "&De" gives "Abc, De". The ampersand is Qt's mnemonic mark and no part of the
// caption. With no rule chosen, item() returns null and the text starts empty.
QString TForm1::choicesText() const {
    const QRadioButton* rule = RadioGroup1->item(RadioGroup1->itemIndex());
    QString text = rule != nullptr ? rule->text().remove(QLatin1Char('&')) : QString();
    for (const QCheckBox* level : {MonthChk, DayChk}) {
        if (level->isChecked()) {
            text += QStringLiteral(", ") + level->text().remove(QLatin1Char('&'));
        }
    }
    return text;
}

void TForm1::ReportButClick() {
    // The text is set only on creation, because showSortEnd() and undoSort() pass later reports to
    // an existing window themselves.
    if (reportWindow_ == nullptr) {
        reportWindow_ = new SortReportWindow(this);
        reportWindow_->setReport(lastReport_);
    }
    reportWindow_->show();
    reportWindow_->raise();
    reportWindow_->activateWindow();
}

void TForm1::setListEditable(bool editable) {
    FindBut->setEnabled(editable);
    clear->setEnabled(editable);
    AddBox1->setEnabled(editable);
}

// Takes ownership and destroys the previous windows. A running sort holds a raw pointer to them
// through observer(), so they must not be replaced until it ends.
void TForm1::setTransferWindows(std::unique_ptr<TransferWindows> windows) {
    transferWindows_ = std::move(windows);
}

void TForm1::Cancel2Click() {
    // This click arrives while the sort services events, so the sort is still on the stack; it
    // learns of the stop through the adapter's stopRequested().
    StopRequested = true;
    ResetToIdle();
    ProgressBar1->setValue(0);
}

void TForm1::showPace(const SortPace& pace) {
    const std::optional<double> rate = megabytesPerSecond(pace);
    const std::optional<std::int64_t> left = secondsLeft(pace);
    // Without both a rate and a time left, only the counts are shown. With both, a rate of 3.46 is
    // written with one decimal and the locale's own decimal mark, such as 3,5.
    if (!rate || !left) {
        PaceLabel->setText(tr("%1 из %2").arg(pace.done).arg(pace.total));
        return;
    }
    PaceLabel->setText(tr("%1 из %2, %3 МБ/с, осталось %4")
                           .arg(pace.done)
                           .arg(pace.total)
                           .arg(QLocale().toString(*rate, 'f', 1))
                           .arg(QString::fromStdString(clockText(*left, dates_.timeSeparator))));
}

void TForm1::OpenDestinationButClick() {
    if (const Status opened = openInFileManager(lastDestination_); !opened) {
        throw BrelkError(failureText(opened.reason()));
    }
}

} // namespace brelk
