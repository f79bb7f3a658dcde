// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_plan.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QTableView;
class QTreeWidget;

namespace brelk {

class SortPlanModel;

// "Предпросмотр": what a sort with the current choices would do, nothing written. A tree of
// the destination folders (new ones marked, with their file counts) and a table of each file
// and where it would go, or why it would fail; "Сортировать" starts that sort.
class SortPreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit SortPreviewWindow(QWidget* parent = nullptr);

    // The plan of a sort that copies or moves (`mode`) into `base`; the window widens, as far as
    // its screen allows, until the file and destination columns are whole.
    void setPlan(SortPlan plan, const std::string& base, TransferMode mode);

signals:
    // The person asked for the sort previewed.
    void sortRequested();

private:
    void fillTree(const std::string& base);
    void widenForColumns();

    SortPlan plan_;
    SortPlanModel* model_ = nullptr;
    QLabel* PlanNote = nullptr;
    QTreeWidget* FolderTree = nullptr;
    QTableView* PlanTable = nullptr;
    // Below the table: how many files would be copied or moved, skipped, stay and fail.
    QLabel* PlanSummary = nullptr;
    QPushButton* StartSortBut = nullptr;
    QPushButton* CloseBut = nullptr;
};

} // namespace brelk
