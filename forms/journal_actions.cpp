// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/journal_actions.h"

#include "forms/main_form.h"
#include "forms/main_form_controls.h"

#include "commands/undo_plan.h"
#include "commands/undo_run.h"
#include "forms/error_guard.h"
#include "forms/question_box.h"
#include "forms/sort_journal_window.h"
#include "forms/sort_report_window.h"
#include "platform/desktop/journal_settings.h"
#include "platform/desktop/locale_settings.h"
#include "platform/journal/sort_journal.h"
#include "text/failure_text.h"
#include "text/undo_summary_text.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>

namespace brelk {

namespace {

// Shows an undo's progress in a window of its own, whose "Отмена" stops it between files.
class UndoWindowHost : public UndoHost {
public:
    // The range 0 to 0 makes Qt draw a busy indicator, which stays until the first showProgress
    // gives a real total.
    UndoWindowHost(QWidget* parent, EventServicer& servicer)
        : window_(TForm1::tr("Файлы возвращаются на место…"), TForm1::tr("Отмена"), 0, 0, parent),
          servicer_(servicer) {
        window_.setObjectName(QStringLiteral("UndoProgress"));
        window_.setWindowTitle(TForm1::tr("Отмена сортировки"));
        // By default QProgressDialog holds itself back for a few seconds; a short undo would then
        // show nothing.
        window_.setMinimumDuration(0);
        // Left on, reaching the maximum would reset the dialog and, with auto-close, hide it; here
        // it stays up until the host is destroyed.
        window_.setAutoReset(false);
        window_.setAutoClose(false);
        window_.show();
    }
    void serviceEvents() override { servicer_.service(); }
    // Closing the window counts as well: QProgressDialog treats that as a cancel.
    bool stopRequested() const override { return window_.wasCanceled(); }
    void showProgress(int done, int total) override {
        // The maximum goes first, since a progress bar ignores a value outside its range: for (3,
        // 12) the range must reach 12 before 3 is set.
        window_.setMaximum(total);
        window_.setValue(done);
    }

private:
    QProgressDialog window_;
    EventServicer& servicer_;
};

// Decodes path bytes by the system's encoding, for display only: bytes that don't decode are
// replaced, so the result must not be turned back into a path.
QString pathText(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

// Builds the question from the plan's counts: the first sentence is always there, then comes one
// line for each case that applies, so a count of zero is not mentioned.
QString undoQuestion(const UndoPlan& plan) {
    // One arg() call with all three texts fills the places in a single pass, so a folder whose
    // name contains "%2" is not filled in by mistake.
    QString text = TForm1::tr("Отменить сортировку от %1 из «%2» в «%3»?")
                       .arg(QString::fromStdString(shortDateTimeText(plan.sort.started)),
                            pathText(plan.sort.source), pathText(plan.sort.base));
    if (plan.putBack > 0) {
        text +=
            QStringLiteral("\n") +
            TForm1::tr("Перемещённые файлы вернутся на свои места (файлов: %1).").arg(plan.putBack);
    }
    if (plan.copiesRemoved > 0) {
        text += QStringLiteral("\n") +
                TForm1::tr("Копии будут удалены (файлов: %1).").arg(plan.copiesRemoved);
    }
    if (plan.originalsGone > 0) {
        text += QStringLiteral("\n") + TForm1::tr("Копии, чьи оригиналы удалены или изменены, "
                                                  "останутся (файлов: %1).")
                                           .arg(plan.originalsGone);
    }
    // The kept files include the copies whose originals are gone, already told above: with 5 kept
    // and 2 such copies, this line says 3.
    const int otherKept = static_cast<int>(plan.kept.size()) - plan.originalsGone;
    if (otherKept > 0) {
        text += QStringLiteral("\n") +
                TForm1::tr("Изменённые после сортировки файлы останутся как есть (файлов: %1).")
                    .arg(otherKept);
    }
    // This only warns, with the numbers joined as "7, 9"; the question can still be answered with
    // yes.
    if (!plan.laterSorts.empty()) {
        QStringList ids;
        for (const std::int64_t later : plan.laterSorts) {
            ids << QString::number(later);
        }
        text += QStringLiteral("\n") + TForm1::tr("Более поздние сортировки в те же папки ещё не "
                                                  "отменены (№ %1): сначала отмените их.")
                                           .arg(ids.join(QStringLiteral(", ")));
    }
    return text;
}

} // namespace

JournalActions::JournalActions(QWidget& window, MainWindowControls& ui, EventServicer& servicer,
                               WindowActivity& activity,
                               std::function<void(std::string)> showReport)
    : QObject(&window), window_(window), ui_(ui), servicer_(servicer), activity_(activity),
      showReport_(std::move(showReport)) {}

// Opens the journal at the first call and keeps it for later ones. A failure is not kept as final:
// the next call tries again, and may ask about a damaged journal again. The pointer stays owned by
// this object.
SortJournal* JournalActions::journal() {
    if (!journal_) {
        const std::string path = SortJournal::defaultPath();
        Result<std::unique_ptr<SortJournal>> opened = SortJournal::open(path);
        // A damaged journal is set aside for a new one once the person agrees: the old one stays
        // beside it, for whoever wants to look into it.
        if (!opened && SortJournal::worthSettingAside(opened.reason()) &&
            askQuestion(
                TForm1::tr("%1. Отложить его в сторону и начать новый журнал? Старый останется "
                           "рядом под другим именем.")
                    .arg(QString::fromStdString(failureText(opened.reason()))))) {
            // If setting aside fails, `opened` still holds the first failure, and that is the one
            // reported; after a success it holds the outcome of the second opening.
            const Result<std::string> aside = SortJournal::setAside(path);
            if (aside) {
                ui_.Label4->setText(TForm1::tr("Старый журнал сортировок сохранён как «%1»")
                                        .arg(pathText(aside.value())));
                opened = SortJournal::open(path);
            }
        }
        if (!opened) {
            // Set before every null return, which is why callers may read *problem_ after a null
            // and only then.
            problem_ = opened.reason();
            return nullptr;
        }
        journal_ = std::move(opened.value());
    }
    return journal_.get();
}

// Only picks the sort; the check for another running command, the question and the undo itself are
// in undo().
void JournalActions::undoLast() {
    SortJournal* journal = this->journal();
    if (journal == nullptr) {
        throw BrelkError(failureText(*problem_));
    }
    const Result<JournalSort> last = lastUndoableSort(*journal);
    if (!last) {
        throw BrelkError(failureText(last.reason()));
    }
    undo(last.value().id);
}

void JournalActions::openWindow() {
    // Made once and then reused, so the signals are connected once and a request is not handled
    // twice. The handlers run from Qt's event handling, so guarded() wraps them to catch what
    // undo() and prune() throw.
    if (journalWindow_ == nullptr) {
        journalWindow_ = new SortJournalWindow(&window_);
        connect(journalWindow_, &SortJournalWindow::undoRequested, this,
                [this](std::int64_t id) { guarded([&] { undo(id); }); });
        connect(journalWindow_, &SortJournalWindow::pruneRequested, this,
                [this] { guarded([&] { prune(false); }); });
    }
    showSorts();
    journalWindow_->show();
    journalWindow_->raise();
    journalWindow_->activateWindow();
}

void JournalActions::showSorts() {
    // Returning before journal() keeps an undo or a prune without this window from opening the
    // journal just to fill it.
    if (journalWindow_ == nullptr) {
        return;
    }
    SortJournal* journal = this->journal();
    // A journal that can't be opened becomes a failed result, so both failures are shown inside
    // the window by the same branch instead of being thrown.
    const Result<std::vector<JournalSort>> sorts =
        journal != nullptr ? journal->sorts()
                           : Result<std::vector<JournalSort>>::failure(*problem_);
    if (sorts) {
        journalWindow_->setSorts(sorts.value());
    } else {
        journalWindow_->setProblem(QString::fromStdString(failureText(sorts.reason())));
    }
}

QString JournalActions::prune(bool quiet) {
    // Not while a sort or an undo writes the journal from within the window's events; after a
    // sort (quiet) its own end calls this.
    if (!quiet && activity_.now() != Activity::Idle) {
        return {};
    }
    SortJournal* journal = this->journal();
    if (journal == nullptr) {
        throw BrelkError(failureText(*problem_));
    }
    // The default retention is what the stored setting is read against.
    const JournalRetention defaults;
    const KeptSorts kept = keptSortsSetting({defaults.sorts, defaults.days});
    const Result<JournalPruned> pruned = journal->prune({kept.sorts, kept.days});
    if (!pruned) {
        if (quiet) {
            return QString::fromStdString(failureText(pruned.reason()));
        }
        throw BrelkError(failureText(pruned.reason()));
    }
    showSorts();
    if (journalWindow_ != nullptr && !quiet) {
        // Sizes are rounded up to whole KiB: 2048 bytes give 2, 2049 give 3.
        journalWindow_->setNote(
            TForm1::tr("Удалено из журнала: %1; его размер: %2 КиБ (было %3 КиБ)")
                .arg(pruned.value().sorts)
                .arg((pruned.value().bytesAfter + 1023) / 1024)
                .arg((pruned.value().bytesBefore + 1023) / 1024));
    }
    return {};
}

// Plans, asks, runs and reports. The Undoing scope is held from before the question to the end, so
// a second request arriving while the question is open returns without a word.
void JournalActions::undo(std::int64_t id) {
    // The menu and the journal window answer while a search, a sort or an undo services the
    // window: one of them at a time.
    const WindowActivity::Scope undoing(activity_, Activity::Undoing);
    if (!undoing.active()) {
        return;
    }
    SortJournal* journal = this->journal();
    if (journal == nullptr) {
        throw BrelkError(failureText(*problem_));
    }
    // The question says beforehand what will happen: the plan is worked out by the undo's own
    // decisions, writing nothing.
    const Result<UndoPlan> plan = planUndo(*journal, id);
    if (!plan) {
        throw BrelkError(failureText(plan.reason()));
    }
    if (!askQuestion(undoQuestion(plan.value()))) {
        return;
    }
    // Nothing else may run meanwhile: the buttons of both commands are off.
    const bool findWasEnabled = ui_.FindBut->isEnabled();
    // The earlier states are kept because a button may already be off, as "Сортировать" is before
    // a search; simply enabling both would offer a command that isn't ready.
    const bool sortWasEnabled = ui_.SortBut->isEnabled();
    ui_.FindBut->setEnabled(false);
    ui_.SortBut->setEnabled(false);
    ui_.UndoLastSortAction->setEnabled(false);
    // A placeholder until runUndo answers, declared outside the block so that the result outlives
    // the progress window.
    Result<UndoSummary> undone = Result<UndoSummary>::failure(failureOf(FailureKind::Other));
    {
        // The block ends the host, and with it the progress window, before the buttons come back
        // and any failure is thrown.
        UndoWindowHost host(&window_, servicer_);
        undone = runUndo(*journal, plan.value(), host);
    }
    ui_.FindBut->setEnabled(findWasEnabled);
    ui_.SortBut->setEnabled(sortWasEnabled);
    ui_.UndoLastSortAction->setEnabled(true);
    // Done before the failure check, so that a failed undo also leaves the buttons restored and
    // the journal's window showing the current state.
    showSorts();
    if (!undone) {
        throw BrelkError(failureText(undone.reason()));
    }
    ui_.Label4->setText(QString::fromStdString(undoSummaryText(undone.value())));
    showReport_(undoReportText(undone.value()));
}

} // namespace brelk
