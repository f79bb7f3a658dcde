// The sorts' journal in the window: "Файл → Отменить последнюю сортировку" and "Журнал
// сортировок…", and the undo they start.
#include "forms/main_form.h"

#include "commands/undo_run.h"
#include "forms/error_guard.h"
#include "forms/question_box.h"
#include "forms/sort_journal_window.h"
#include "forms/sort_report_window.h"
#include "platform/desktop/failure_text.h"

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
    // The range 0 to 0 makes the bar a busy indicator until the first showProgress brings the real
    // total.
    UndoWindowHost(QWidget* parent, EventServicer& servicer)
        : window_(TForm1::tr("Файлы возвращаются на место…"), TForm1::tr("Отмена"), 0, 0, parent),
          servicer_(servicer) {
        window_.setObjectName(QStringLiteral("UndoProgress"));
        window_.setWindowTitle(TForm1::tr("Отмена сортировки"));
        window_.setMinimumDuration(0);
        // Left on, these two would reset and hide the window as soon as the value reached the
        // maximum; here it stays up until the host is destroyed.
        window_.setAutoReset(false);
        window_.setAutoClose(false);
        window_.show();
    }
    void serviceEvents() override { servicer_.service(); }
    // Asks the window itself, so an undo neither reads nor sets the StopRequested flag that a
    // search and a sort share.
    bool stopRequested() const override { return window_.wasCanceled(); }
    void showProgress(int done, int total) override {
        // The maximum goes first, so that the value falls within the new range: 3 of 10 sets 0 to
        // 10, then 3.
        window_.setMaximum(total);
        window_.setValue(done);
    }

private:
    QProgressDialog window_;
    EventServicer& servicer_;
};

} // namespace

// Opens the journal on first need and keeps it; the form stays the owner. A failure is not kept as
// final: the next call tries again. A null return means journalProblem_ has just been set, which
// is what lets callers dereference it, and only then is it current.
SortJournal* TForm1::sortJournal() {
    if (!journal_) {
        Result<std::unique_ptr<SortJournal>> opened = SortJournal::open(SortJournal::defaultPath());
        if (!opened) {
            journalProblem_ = opened.reason();
            return nullptr;
        }
        journal_ = std::move(opened.value());
    }
    return journal_.get();
}

void TForm1::UndoLastSortClick() {
    SortJournal* journal = sortJournal();
    if (journal == nullptr) {
        throw BrelkError(failureText(*journalProblem_));
    }
    const Result<JournalSort> last = lastUndoableSort(*journal);
    if (!last) {
        throw BrelkError(failureText(last.reason()));
    }
    undoSort(last.value().id);
}

void TForm1::SortJournalClick() {
    if (journalWindow_ == nullptr) {
        journalWindow_ = new SortJournalWindow(this);
        // Connected once, with the window's creation, so one request starts one undo. undoSort
        // throws its failures, and an exception must not leave a slot into Qt's event loop, hence
        // guarded.
        connect(journalWindow_, &SortJournalWindow::undoRequested, this,
                [this](std::int64_t id) { guarded([&] { undoSort(id); }); });
    }
    showJournal();
    journalWindow_->show();
    journalWindow_->raise();
    journalWindow_->activateWindow();
}

// Does nothing until the journal window has first been opened, so the end of a sort or an undo can
// call it regardless.
void TForm1::showJournal() {
    if (journalWindow_ == nullptr) {
        return;
    }
    SortJournal* journal = sortJournal();
    // A journal that would not open becomes the same kind of failure as one that would not list
    // its sorts, and one branch shows both.
    const Result<std::vector<JournalSort>> sorts =
        journal != nullptr ? journal->sorts()
                           : Result<std::vector<JournalSort>>::failure(*journalProblem_);
    if (sorts) {
        journalWindow_->setSorts(sorts.value());
    } else {
        journalWindow_->setProblem(QString::fromStdString(failureText(sorts.reason())));
    }
}

void TForm1::undoSort(std::int64_t id) {
    // The menu and the journal window answer while a sort or an undo services the window: one
    // of them at a time.
    if (undoRunning_ || Cancel2->isEnabled()) {
        return;
    }
    SortJournal* journal = sortJournal();
    if (journal == nullptr) {
        throw BrelkError(failureText(*journalProblem_));
    }
    const Result<JournalSort> sort = journal->sort(id);
    if (!sort) {
        throw BrelkError(failureText(sort.reason()));
    }
    const QString when = QLocale().toString(QDateTime::fromSecsSinceEpoch(sort.value().started),
                                            QLocale::ShortFormat);
    // Decoded for the question only; the undo goes by the id, so a name that decodes badly cannot
    // misdirect it.
    const QString base = QString::fromLocal8Bit(sort.value().base.data(),
                                                static_cast<qsizetype>(sort.value().base.size()));
    if (!askQuestion(tr("Отменить сортировку от %1 в «%2»? Перемещённые файлы вернутся на свои "
                        "места, копии будут удалены (файлов: %3).")
                         .arg(when, base)
                         .arg(sort.value().undoable))) {
        return;
    }
    // Nothing else may run meanwhile: the buttons of both commands are off.
    const bool findWasEnabled = FindBut->isEnabled();
    // Saved rather than assumed: if sorting was off before the undo, it must still be off
    // afterwards.
    const bool sortWasEnabled = SortBut->isEnabled();
    FindBut->setEnabled(false);
    SortBut->setEnabled(false);
    UndoLastSortAction->setEnabled(false);
    // Declared outside the block below to outlive the host; the failure is a placeholder that
    // runUndo's result replaces.
    Result<UndoSummary> undone = Result<UndoSummary>::failure(failureOf(FailureKind::Other));
    undoRunning_ = true;
    {
        // The block's end destroys the host and closes its progress window before any result or
        // error is shown.
        UndoWindowHost host(this, servicer_);
        undone = runUndo(*journal, id, host);
    }
    undoRunning_ = false;
    FindBut->setEnabled(findWasEnabled);
    SortBut->setEnabled(sortWasEnabled);
    UndoLastSortAction->setEnabled(true);
    showJournal();
    // Thrown only after the flag, the buttons and the journal list are brought up to date, or a
    // failed undo would leave the window locked.
    if (!undone) {
        throw BrelkError(failureText(undone.reason()));
    }
    Label4->setText(QString::fromStdString(undoSummaryText(undone.value())));
    // Takes the place of the last sort's report behind ReportBut.
    showReport(undoReportText(undone.value()));
}

} // namespace brelk
