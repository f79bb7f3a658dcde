// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/sort_tab.h"

#include "forms/main_form.h"
#include "forms/main_form_controls.h"

#include "commands/sort_run.h"
#include "core/destination_rules.h"
#include "core/shorten_path.h"
#include "forms/eject_offer.h"
#include "forms/error_guard.h"
#include "forms/journal_actions.h"
#include "forms/question_box.h"
#include "forms/radio_group.h"
#include "forms/search_tab.h"
#include "forms/sort_report_window.h"
#include "forms/stop_flag.h"
#include "forms/transfer_windows.h"
#include "platform/desktop/folder_link.h"
#include "platform/desktop/places.h"
#include "platform/transfer/writable_destination.h"
#include "text/failure_text.h"
#include "text/sort_summary_text.h"
#include "text/template_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <vector>

namespace brelk {

class SortTab::SortHostAdapter : public SortHost {
public:
    explicit SortHostAdapter(SortTab& tab) : tab_(tab) {}
    void serviceEvents() override { tab_.servicer_.service(); }
    bool stopRequested() const override { return StopRequested; }
    void showProgress(int row) override { tab_.ui_.ProgressBar1->setValue(row); }
    void showSource(const std::string& source) override {
        tab_.ui_.Label4->setText(QString::fromStdString(ShortenPath(source, 100)));
    }
    void showPace(const SortPace& pace) override { tab_.showPace(pace); }
    SortRule rule() const override { return choices().rule; }
    bool monthLevel() const override { return choices().month; }
    bool dayLevel() const override { return choices().day; }
    FolderLayout layout() const override { return choices().layout; }
    TransferMode mode() const override { return choices().mode; }
    bool skipIdentical() const override { return choices().skipIdentical; }
    bool skipClutter() const override { return choices().skipClutter; }
    bool skipSorted() const override { return choices().skipSorted; }
    // A destination indexed before the first file: how far it has come.
    void showIndexing(const IndexWalk& walk) override {
        tab_.ui_.Label4->setText(
            TForm1::tr("Просмотр папки назначения: файлов %1").arg(walk.files));
    }
    bool companions() const override { return choices().companions; }
    std::string undatedFolder() const override { return choices().undated; }
    ClockRules clockRules() const override { return choices().clock; }
    std::optional<PathTemplate> folderTemplate() const override { return choices().folders; }
    std::optional<PathTemplate> nameTemplate() const override { return choices().names; }
    TransferObserver* observer() override { return &tab_.hooks_.transferWindows(); }
    void reportFailure(const std::string& source, const Failure& failure) override {
        tab_.hooks_.transferWindows().reportFailure(source, failureText(failure));
    }
    void sortEnded(const SortSummary& summary) override { tab_.lastSort_ = summary; }
    SortJournal* journal() override { return tab_.recordingJournal_; }
    // Known from the start: the summary of a sort cut short by a failure still names it.
    void sortBegun(std::int64_t sortId) override {
        tab_.lastSort_ = {};
        tab_.lastSort_.sortId = sortId;
        tab_.journal_.showSorts(); // an open journal window lists it while it runs
    }
    std::string choicesText() const override { return tab_.choicesText().toStdString(); }

private:
    SortChoices choices() const { return tab_.hooks_.choices(); }

    SortTab& tab_;
};

SortTab::SortTab(QWidget& window, MainWindowControls& ui, ResultsList& list,
                 const DateSettings& dates, EventServicer& servicer, WindowActivity& activity,
                 JournalActions& journal, const SearchTab& search, Hooks hooks)
    : QObject(&window), ui_(ui), list_(list), dates_(dates), servicer_(servicer),
      activity_(activity), journal_(journal), search_(search), hooks_(std::move(hooks)) {}

void SortTab::notStarted() {
    ui_.SortBut->setEnabled(true);
    ui_.Cancel2->setEnabled(false);
    hooks_.setListEditable(true);
}

void SortTab::sort() {
    // Choices that can't be used (a folder name no disk takes) are one answer before anything.
    (void)hooks_.choices();
    // An appending search leaves "Сортировать" on while it adds to the list: the sort waits for
    // its end, as it does for an undo's.
    const WindowActivity::Scope sorting(activity_, Activity::Sorting);
    if (!sorting.active()) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    ui_.SortBut->setEnabled(false);
    ui_.Cancel2->setEnabled(true);
    ui_.OpenDestinationBut->hide();
    ui_.Label4->setToolTip(QString()); // the last summary's
    // The sort reads the list row by row: nothing may rewrite it meanwhile.
    hooks_.setListEditable(false);
    const int total = list_.rowCount();
    ui_.ProgressBar1->setMaximum(total);
    // The folder's own bytes, as chosen in the dialog, while its edit shows it unchanged.
    const std::string base = normaliseBase(hooks_.destination());
    hooks_.setDestination(base);
    // A destination no file can reach is one answer before the sort, not one box per file. An
    // empty list makes no folder, as it always has.
    if (total > 1 && !list_.path(1).empty()) {
        if (const Status ready = prepareDestination(base); !ready) {
            notStarted();
            throw BrelkError(failureText(ready.reason()));
        }
    }
    // A sort the journal can't record can't be taken back: the person is told once, first.
    recordingJournal_ = journal_.journal();
    if (recordingJournal_ == nullptr &&
        !askQuestion(TForm1::tr("%1. Сортировку нельзя будет отменить. Продолжить без журнала?")
                         .arg(QString::fromStdString(failureText(journal_.problem()))))) {
        notStarted();
        return;
    }
    hooks_.transferWindows().beginSort();
    ui_.ReportBut->hide();
    // The list's own gaps go into the sort's report; a finished sort resets the list with them.
    const std::vector<Failure> unreadFolders = search_.unreadFolders();
    // Asked at the start; the list, and with it the folders searched, is reset at the end.
    std::optional<std::vector<std::string>> ejected;
    if (hooks_.eject != nullptr && hooks_.eject->wanted()) {
        ejected = search_.searchedFolders();
    }
    SortHostAdapter host(*this);
    const Result<SortSummary> sorted = runSortRows(list_, total, base, dates_, host);
    if (!sorted) {
        // The sort is over: the list is no longer read, and may be searched or cleared again.
        hooks_.setListEditable(true);
        showEnd(unreadFolders, ejected);
        throw BrelkError(failureText(sorted.reason()));
    }
    // A sort stopped by a full or gone disk, or by its journal, ends as one that ran out of
    // rows: no one pressed "Отмена", which resets the window itself.
    if (sorted.value().stop != StopReason::User) {
        hooks_.resetWindow();
        hooks_.showElapsed(start);
        lastDestination_ = base;
        ui_.OpenDestinationBut->show();
    }
    showEnd(unreadFolders, ejected);
}

void SortTab::showSummary(const SortSummary& summary, const QString& alsoTold) {
    const std::vector<std::string> parts = sortSummaryParts(summary);
    QStringList shown;
    for (const std::string& part : parts) {
        shown << QString::fromStdString(part);
    }
    // What is told besides (a failed prune) stays whole when the summary is shortened.
    const auto joined = [&alsoTold](QStringList told, bool cut) {
        if (cut) {
            told << QStringLiteral("…");
        }
        if (!alsoTold.isEmpty()) {
            told << alsoTold;
        }
        return told.join(QStringLiteral("; "));
    };
    const QString whole = joined(shown, false);
    ui_.Label4->setText(whole);
    ui_.Label4->setToolTip(QString());
    while (shown.size() > 1 &&
           ui_.Label4->heightForWidth(ui_.Label4->width()) > ui_.Label4->height()) {
        shown.removeLast();
        ui_.Label4->setText(joined(shown, true));
        ui_.Label4->setToolTip(whole);
    }
}

void SortTab::showEnd(const std::vector<Failure>& unreadFolders,
                      const std::optional<std::vector<std::string>>& sources) {
    // The prune first, so that its failure is told beside the summary, not in its place.
    const QString pruneFailure = recordingJournal_ != nullptr ? journal_.prune(true) : QString();
    showSummary(lastSort_, pruneFailure);
    hooks_.showReport(sortReportText(lastSort_, unreadFolders));
    journal_.showSorts();
    if (sources) {
        ejectSources(*sources, pruneFailure);
    }
}

void SortTab::ejectSources(const std::vector<std::string>& sources, const QString& alsoTold) {
    const auto told = [alsoTold](const QString& eject) {
        return alsoTold.isEmpty() ? eject : alsoTold + QStringLiteral("; ") + eject;
    };
    const SortSummary sorted = lastSort_;
    if (!sorted.completed || !sorted.failures.empty() || sorted.stop != StopReason::None) {
        showSummary(sorted, told(TForm1::tr("карта не извлечена: не все файлы записаны")));
        return;
    }
    showSummary(sorted, told(TForm1::tr("извлекается диск…")));
    ejectingStatus_ = ui_.Label4->text();
    hooks_.eject->eject(sources, [this, sorted, told](const QString& outcome) {
        // A later search or sort has its own status by now.
        if (ui_.Label4->text() == ejectingStatus_) {
            showSummary(sorted, told(outcome));
        }
    });
}

QString SortTab::choicesText() const {
    const QRadioButton* rule = ui_.RadioGroup1->item(ui_.RadioGroup1->itemIndex());
    QString text = rule != nullptr ? rule->text().remove(QLatin1Char('&')) : QString();
    const SortChoices chosen = hooks_.choices();
    // A folder template says the levels itself.
    for (const QCheckBox* level : {ui_.MonthChk, ui_.DayChk}) {
        if (level->isChecked() && !chosen.folders) {
            text += QStringLiteral(", ") + level->text().remove(QLatin1Char('&'));
        }
    }
    return text + QString::fromStdString(templatesChoiceText(chosen.folders, chosen.names));
}

void SortTab::showPace(const SortPace& pace) {
    const std::optional<double> rate = megabytesPerSecond(pace);
    const std::optional<std::int64_t> left = secondsLeft(pace);
    if (!rate || !left) {
        ui_.PaceLabel->setText(TForm1::tr("%1 из %2").arg(pace.done).arg(pace.total));
        return;
    }
    ui_.PaceLabel->setText(
        TForm1::tr("%1 из %2, %3 МБ/с, осталось %4")
            .arg(pace.done)
            .arg(pace.total)
            .arg(QLocale().toString(*rate, 'f', 1))
            .arg(QString::fromStdString(clockText(*left, dates_.timeSeparator))));
}

QString SortTab::moveNoticeText() const {
    if (hooks_.choices().mode != TransferMode::Move) {
        return {};
    }
    std::vector<Place> disks = userPlaces();
    std::erase_if(disks, [](const Place& place) { return place.kind != Place::Kind::Removable; });
    const Place* named = nullptr;
    int files = 0;
    for (int row = 1; row < list_.rowCount() && !disks.empty(); ++row) {
        const std::string_view path = list_.path(row);
        for (const Place& disk : disks) {
            if (path.size() > disk.path.size() &&
                path.compare(0, disk.path.size(), disk.path) == 0 &&
                path[disk.path.size()] == '/') {
                named = named != nullptr ? named : &disk;
                ++files;
                break;
            }
        }
    }
    if (files == 0) {
        return {};
    }
    return TForm1::tr("Файлы с диска «%1» будут перемещены (файлов: %2): на нём их не останется.")
        .arg(QString::fromStdString(named->name))
        .arg(files);
}

void SortTab::showMoveNotice() {
    // Only over the idle status or the notice itself: a sort's summary stays until the next.
    const QString idle = TForm1::tr(" Статус сортировки");
    const QString shown = ui_.Label4->text();
    if (activity_.now() == Activity::Sorting || (shown != idle && shown != moveNotice_)) {
        return;
    }
    moveNotice_ = moveNoticeText();
    ui_.Label4->setText(moveNotice_.isEmpty() ? idle : moveNotice_);
}

void SortTab::openDestination() {
    if (const Status opened = openInFileManager(lastDestination_); !opened) {
        throw BrelkError(failureText(opened.reason()));
    }
}

} // namespace brelk
