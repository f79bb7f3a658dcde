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

    // The sort chosen, if it can be taken back.
    std::int64_t chosenUndoable() const;
    void UndoButClick();

signals:
    void undoRequested(std::int64_t sortId);

private:
    void followChoice();
    std::int64_t startedOf(std::int64_t id) const;

    std::vector<JournalSort> sorts_;
    QTableWidget* SortsTable = nullptr;
    QLabel* ProblemLabel = nullptr;
    QPushButton* UndoBut = nullptr;
    QPushButton* CloseBut = nullptr;
};

} // namespace brelk
