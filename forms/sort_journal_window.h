// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/journal/sort_journal.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace brelk {

// "Журнал сортировок": the sorts and undos the journal holds, newest first, and a way to take
// back the one chosen while any of its files can still go back.
class SortJournalWindow : public QDialog {
    Q_OBJECT
public:
    explicit SortJournalWindow(QWidget* parent = nullptr);

    // Shows these sorts (newest first), or the reason the journal could not be read.
    void setSorts(const std::vector<JournalSort>& sorts);
    void setProblem(const QString& problem);
    // What the last prune did, under the list.
    void setNote(const QString& note);

    // The sort chosen, if it can be taken back.
    std::int64_t chosenUndoable() const;
    void UndoButClick();
    void PruneButClick();

signals:
    void undoRequested(std::int64_t sortId);
    // The person asks for the sorts the retention rule lets go to be removed.
    void pruneRequested();

private:
    void followChoice();
    std::int64_t startedOf(std::int64_t id) const;

    std::vector<JournalSort> sorts_;
    QTableWidget* SortsTable = nullptr;
    QLabel* ProblemLabel = nullptr;
    QLabel* NoteLabel = nullptr;
    QPushButton* UndoBut = nullptr;
    QPushButton* PruneBut = nullptr;
    QPushButton* CloseBut = nullptr;
};

} // namespace brelk
