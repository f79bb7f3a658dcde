// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/sort_preview_window.h"

#include "forms/named_control.h"
#include "forms/sort_plan_model.h"
#include "forms/window_placement.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace brelk {

namespace {

// Shows what a planned sort would do: a tree of destination folders with file counts above a table
// of the planned files, and a line of totals below. The constructor builds the widgets empty;
// setPlan stores the plan, puts a new table model over it, fills the tree from the same plan and
// widens the window last, when the column widths are known. The table model refers to the stored
// plan and holds no copy, so plan and model are replaced together. The sort button closes the
// window and emits a signal; no sort is run here.
enum TreeColumn { FolderColumn, FilesColumn, NewColumn };

} // namespace

SortPreviewWindow::SortPreviewWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SortPreviewWindow"));
    setWindowTitle(tr("Предпросмотр"));
    resize(800, 500);
    auto* layout = new QVBoxLayout(this);
    PlanNote = named(new QLabel(tr("Так пройдёт сортировка с выбранными настройками; пока "
                                   "ничего не записано."),
                                this),
                     "PlanNote");
    PlanNote->setWordWrap(true);
    layout->addWidget(PlanNote);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    FolderTree = named(new QTreeWidget(splitter), "FolderTree");
    FolderTree->setHeaderLabels({tr("Папка"), tr("Файлов"), tr("Новая")});
    PlanTable = named(new QTableView(splitter), "PlanTable");
    PlanTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    PlanTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PlanTable->setWordWrap(false);
    PlanTable->verticalHeader()->hide();
    // One line of text a row, as a file list has it (the style's default row is taller).
    PlanTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    PlanTable->verticalHeader()->setDefaultSectionSize(PlanTable->fontMetrics().height() + 4);
    PlanTable->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(splitter, 1);
    PlanSummary = named(new QLabel(this), "PlanSummary");
    layout->addWidget(PlanSummary);
    auto* buttons = new QHBoxLayout;
    StartSortBut = named(new QPushButton(tr("Сортировать"), this), "StartSortBut");
    CloseBut = named(new QPushButton(tr("Закрыть"), this), "CloseBut");
    buttons->addStretch(1);
    buttons->addWidget(StartSortBut);
    buttons->addWidget(CloseBut);
    layout->addLayout(buttons);
    // Closed before the signal goes out: a directly connected slot runs inside the emit, and the
    // preview would stay on screen for as long as that slot takes.
    connect(StartSortBut, &QPushButton::clicked, this, [this] {
        close();
        emit sortRequested();
    });
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::close);
}

// The model reads plan_ by reference, so plan_ is filled before the new model is made. The old
// model refers to it as well: no events may be handled between the move and setModel, or the table
// could draw old rows from the new plan.
void SortPreviewWindow::setPlan(SortPlan plan, const std::string& base, TransferMode mode) {
    plan_ = std::move(plan);
    auto* model = new SortPlanModel(plan_, this);
    PlanTable->setModel(model);
    // Only after setModel, when the view has let go of it. The view doesn't own its model, and
    // without this each plan shown would leave one more child of the window; on the first call the
    // pointer is null and nothing happens.
    delete model_;
    model_ = model;
    PlanTable->resizeColumnsToContents();
    fillTree(base);
    const PlanCounts counts = planCounts(plan_.rows);
    PlanSummary->setText(
        (mode == TransferMode::Move
             ? tr("К перемещению: %1, одинаковых к пропуску: %2, остаются на месте: %3, не "
                  "удастся: %4")
             : tr("К копированию: %1, одинаковых к пропуску: %2, остаются на месте: %3, не "
                  "удастся: %4"))
            .arg(counts.transferred)
            .arg(counts.identical)
            .arg(counts.stay)
            .arg(counts.fail));
    widenForColumns();
}

void SortPreviewWindow::widenForColumns() {
    int columns = 0;
    // The note column is left out: as the last section it stretches, so its width is the space
    // left over and not the space it needs.
    for (const int column :
         {SortPlanModel::Source, SortPlanModel::Destination, SortPlanModel::DateFrom}) {
        columns += PlanTable->columnWidth(column);
    }
    // The note column's header stays in sight too; the frame, the scroll bar and the margins.
    columns += PlanTable->horizontalHeader()->sectionSizeHint(SortPlanModel::Note);
    const QMargins margins = layout()->contentsMargins();
    // With columns of 900, a frame of 1, a scroll bar of 14 and margins of 9 this gives 900 + 2 +
    // 14 + 18 = 934, so a window 800 wide grows to 934. A wider window is left as it is.
    const int wanted = columns + 2 * PlanTable->frameWidth() +
                       PlanTable->verticalScrollBar()->sizeHint().width() + margins.left() +
                       margins.right();
    if (wanted > width()) {
        resize(wanted, height());
    }
    keepOnScreen(*this);
}

// Each folder's files are added to every level on its way down, so a level's count includes its
// subfolders. With base "/m/out/", 3 files for "/m/out/2024/05" and 2 for "/m/out/2024/06", the
// levels show 05: 3, 06: 2, 2024: 5 and the top 5. The base must end in '/', as its last character
// is cut off for the keys.
void SortPreviewWindow::fillTree(const std::string& base) {
    FolderTree->clear();
    // Levels by their path below the base, without the trailing '/'.
    std::map<std::string, QTreeWidgetItem*> items;
    std::map<std::string, int> files;
    auto* top = new QTreeWidgetItem(FolderTree, {QString::fromUtf8(base)});
    // A level is new when it is firstMade or lies below it. The check for '/' keeps whole names
    // apart: with firstMade "/m/out/2024", "/m/out/2024/05" is new and "/m/out/2024-old" is not.
    const auto isNew = [](const std::string& path, const PlannedFolder& folder) {
        const std::string& made = folder.firstMade;
        return !made.empty() && path.compare(0, made.size(), made) == 0 &&
               (path.size() == made.size() || path[made.size()] == '/');
    };
    for (const PlannedFolder& folder : plan_.folders) {
        const bool below = folder.path.compare(0, base.size(), base) == 0;
        QTreeWidgetItem* above = top;
        std::string path = below ? base.substr(0, base.size() - 1) : std::string();
        const std::string relative = below ? folder.path.substr(base.size()) : folder.path;
        files[path] += folder.files;
        if (isNew(path, folder)) {
            top->setText(NewColumn, tr("новая"));
        }
        for (std::size_t start = 0; start < relative.size();) {
            std::size_t end = relative.find('/', start);
            end = end == std::string::npos ? relative.size() : end;
            const std::string level = relative.substr(start, end - start);
            // A base of "/" leaves an empty path here, and `below` brings its slash back: "/2024",
            // the form firstMade is compared with.
            path += (path.empty() && !below ? "" : "/") + level;
            start = end + 1;
            if (level.empty()) {
                continue;
            }
            // A reference into the map: a path met for the first time gives null, and the new item
            // is stored through it. The key is the whole path, so "05" under 2023 and "05" under
            // 2024 stay two items.
            QTreeWidgetItem*& item = items[path];
            if (item == nullptr) {
                item = new QTreeWidgetItem(above, {QString::fromUtf8(level)});
            }
            files[path] += folder.files;
            item->setText(FilesColumn, QString::number(files[path]));
            if (isNew(path, folder)) {
                item->setText(NewColumn, tr("новая"));
            }
            above = item;
        }
    }
    top->setText(FilesColumn, QString::number(files[base.substr(0, base.size() - 1)]));
    FolderTree->expandAll();
    FolderTree->resizeColumnToContents(FolderColumn);
}

} // namespace brelk
