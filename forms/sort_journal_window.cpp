// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/sort_journal_window.h"

#include "commands/undo_run.h"
#include "forms/named_control.h"
#include "platform/desktop/locale_settings.h"
#include "text/journal_text.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace brelk {

namespace {

// Four-digit years in every language: "1/4/27" can't tell 2027 from 1927.
QString whenText(std::int64_t seconds) {
    return QString::fromStdString(shortDateTimeText(seconds));
}

// For display only: the bytes are decoded by the locale, and nothing turns the shown text back
// into a path.
QString pathText(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

} // namespace

// The window is fed through setSorts, setProblem and setNote, and passes the person's wishes on as
// the signals undoRequested and pruneRequested; it changes no journal itself.
SortJournalWindow::SortJournalWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SortJournalWindow"));
    setWindowTitle(tr("Журнал сортировок"));
    resize(900, 360);
    auto* layout = new QVBoxLayout(this);
    // The seven columns must keep the order of the cells built in setSorts.
    SortsTable = named(new QTableWidget(0, 7, this), "SortsTable");
    SortsTable->setHorizontalHeaderLabels({tr("Начало"), tr("Действие"), tr("Режим"),
                                           tr("Источник"), tr("Папка назначения"), tr("Файлов"),
                                           tr("Состояние")});
    SortsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, because undoRequested carries a single id.
    SortsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    SortsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 4, the destination folder, takes up the spare width.
    SortsTable->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    SortsTable->verticalHeader()->hide();
    SortsTable->setAccessibleName(tr("Сортировки"));
    ProblemLabel = named(new QLabel(this), "ProblemLabel");
    ProblemLabel->setWordWrap(true);
    ProblemLabel->hide();
    NoteLabel = named(new QLabel(this), "NoteLabel");
    NoteLabel->setWordWrap(true);
    NoteLabel->hide();
    PruneBut = named(new QPushButton(tr("&Удалить старые сортировки"), this), "PruneBut");
    PruneBut->setToolTip(tr("Остаются последняя сортировка, идущие, сортировки последних дней "
                            "и несколько последних; отменённые удаляются первыми"));
    UndoBut = named(new QPushButton(tr("&Отменить сортировку"), this), "UndoBut");
    UndoBut->setEnabled(false);
    CloseBut = named(new QPushButton(tr("&Закрыть"), this), "CloseBut");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PruneBut);
    buttons->addStretch(1);
    buttons->addWidget(UndoBut);
    buttons->addWidget(CloseBut);
    layout->addWidget(SortsTable, 1);
    layout->addWidget(ProblemLabel);
    layout->addWidget(NoteLabel);
    layout->addLayout(buttons);
    connect(SortsTable, &QTableWidget::itemSelectionChanged, this,
            &SortJournalWindow::followChoice);
    connect(UndoBut, &QPushButton::clicked, this, &SortJournalWindow::UndoButClick);
    connect(PruneBut, &QPushButton::clicked, this, &SortJournalWindow::PruneButClick);
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::close);
}

// Row n of the table stands for sorts_[n], and chosenUndoable relies on it, so the table must not
// be reordered on its own. The list is stored before the rows are filled because startedOf
// searches it while the cells are being made.
void SortJournalWindow::setSorts(const std::vector<JournalSort>& sorts) {
    sorts_ = sorts;
    ProblemLabel->hide();
    SortsTable->setRowCount(static_cast<int>(sorts_.size()));
    for (int row = 0; row < static_cast<int>(sorts_.size()); ++row) {
        const JournalSort& sort = sorts_[static_cast<std::size_t>(row)];
        const QString started = whenText(sort.started);
        // An undo is described by the start time of the sort it took back, any other entry by the
        // choices it was made with.
        const QString action =
            sort.kind == JournalKind::Undo
                ? tr("отмена сортировки от %1").arg(whenText(startedOf(sort.undoes)))
                : QString::fromStdString(sort.choices);
        const QString mode = QString::fromStdString(transferModeText(sort.mode));
        const QStringList cells = {started,
                                   action,
                                   mode,
                                   pathText(sort.source),
                                   pathText(sort.base),
                                   QString::number(sort.files),
                                   QString::fromStdString(sortStateText(sort.state))};
        for (int column = 0; column < cells.size(); ++column) {
            // The table owns its items and deletes the one a cell held before, so filling it again
            // leaks nothing.
            SortsTable->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    }
    SortsTable->resizeColumnsToContents();
    if (!sorts_.empty()) {
        SortsTable->selectRow(0);
    }
    // Called directly as well, because row 0 may already be selected from the previous list: then
    // no selection signal comes, though another sort now stands behind the row.
    followChoice();
}

std::int64_t SortJournalWindow::startedOf(std::int64_t id) const {
    for (const JournalSort& sort : sorts_) {
        if (sort.id == id) {
            return sort.started;
        }
    }
    return 0;
}

// The old sorts go together with their rows, so none of them can be undone while the problem is
// shown. The message stays until the next setSorts.
void SortJournalWindow::setProblem(const QString& problem) {
    sorts_.clear();
    SortsTable->setRowCount(0);
    ProblemLabel->setText(problem);
    ProblemLabel->show();
    followChoice();
}

std::int64_t SortJournalWindow::chosenUndoable() const {
    const int row = SortsTable->currentRow();
    // The row is -1 when no cell is current. The upper bound matters while the list is being
    // replaced: sorts_ is already new or empty when removing rows may still signal a change of
    // selection.
    if (row < 0 || row >= static_cast<int>(sorts_.size())) {
        return 0;
    }
    const JournalSort& sort = sorts_[static_cast<std::size_t>(row)];
    // 0 stands for "nothing to undo", which relies on no sort having the id 0.
    return canUndo(sort) ? sort.id : 0;
}

void SortJournalWindow::followChoice() {
    UndoBut->setEnabled(chosenUndoable() != 0);
}

void SortJournalWindow::setNote(const QString& note) {
    NoteLabel->setText(note);
    // An empty note hides the label, so it takes no room in the layout.
    NoteLabel->setVisible(!note.isEmpty());
}

void SortJournalWindow::PruneButClick() {
    emit pruneRequested();
}

void SortJournalWindow::UndoButClick() {
    // The choice is worked out anew at the click, not remembered from followChoice; with nothing
    // undoable chosen no signal goes out.
    if (const std::int64_t id = chosenUndoable()) {
        emit undoRequested(id);
    }
}

} // namespace brelk
