// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/folder_form.h"

#include "core/shorten_path.h"
#include "forms/app_font.h"
#include "forms/named_control.h"
#include "forms/window_placement.h"
#include "platform/desktop/places.h"
#include "platform/desktop/shown_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace brelk {

namespace {

constexpr int kFontPixels = 11;
constexpr int kTreeBoxHeight = 417;
constexpr std::size_t kLabelPathLimit = 50;

// The folder model's first column, its names, as the only one, headed in the user's language.
class FolderNames : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) {
            return TForm2::tr("Папка");
        }
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex&) const override {
        return sourceColumn == 0;
    }
};

QStyle::StandardPixmap placeIcon(Place::Kind kind) {
    switch (kind) {
    case Place::Kind::Home:
        return QStyle::SP_DirHomeIcon;
    case Place::Kind::Pictures:
        return QStyle::SP_DirIcon;
    case Place::Kind::Removable:
        return QStyle::SP_DriveHDIcon;
    case Place::Kind::Network:
        return QStyle::SP_DriveNetIcon;
    }
    return QStyle::SP_DirIcon;
}

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(tr("Выбор папки"));
    setFont(msSansSerif(kFontPixels));
    move(253, 118);
    resize(530, 467);

    GroupBox3 = named(new QGroupBox(tr("Папки:"), this), "GroupBox3");
    GroupBox3->setFont(tahoma(kFontPixels, true));
    GroupBox3->setGeometry(0, 0, width(), kTreeBoxHeight);

    const QModelIndex fileSystemRoot = buildFolderModel();

    buildFolderView(fileSystemRoot);
    buildPathRow();

    Label1 = named(new QLabel(QStringLiteral("Folder"), this), "Label1");
    Label1->move(8, 437);
    OKbtn1 = named(new QPushButton(QStringLiteral("OK"), this), "OKbtn1");
    OKbtn1->setGeometry(392, 433, 60, 25);
    Cancel3 = named(new QPushButton(tr("Отмена"), this), "Cancel3");
    Cancel3->setGeometry(464, 433, 60, 25);

    connectHandlers();
}

QModelIndex TForm2::buildFolderModel() {
    folders_ = new QFileSystemModel(this);
    // Hidden folders hold programs' settings, not files to sort; leaving them out keeps the tree
    // as short as a file manager's.
    folders_->setFilter(QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
    // The tree shows the folders as they were when first opened; watching every expanded folder
    // would cost a watch each and move rows under the user's pointer.
    folders_->setOption(QFileSystemModel::DontWatchForChanges);
    // Writable for the name of a folder made by "Новая папка" alone: the tree starts no
    // editing itself (NoEditTriggers below), and drags nothing.
    folders_->setReadOnly(false);
    const QModelIndex root = folders_->setRootPath(QStringLiteral("/"));

    names_ = new FolderNames(this);
    // The file system model keeps its own order; the names keep it too.
    names_->setDynamicSortFilter(false);
    names_->setSourceModel(folders_);
    return root;
}

void TForm2::buildFolderView(const QModelIndex& fileSystemRoot) {
    FolderView = named(new QTreeView(GroupBox3), "FolderView");
    FolderView->setFont(tahoma(kFontPixels));
    FolderView->setAccessibleName(tr("Папки"));
    FolderView->setModel(names_);
    FolderView->setHeaderHidden(true);
    FolderView->setRootIsDecorated(false);
    FolderView->setIndentation(19);
    FolderView->setContextMenuPolicy(Qt::NoContextMenu);
    FolderView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FolderView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Selecting rows, an accessible cell's action selects the row of the cell's number among
    // its siblings, counted from the tree's top: another folder. One column, one item a row.
    FolderView->setSelectionBehavior(QAbstractItemView::SelectItems);
    // "/" is the single top item; opened, so the first level is in sight as a computer's drives
    // would be.
    FolderView->expand(names_->mapFromSource(fileSystemRoot));
}

void TForm2::buildPathRow() {
    Places = named(new QWidget(GroupBox3), "Places");
    auto* placesLayout = new QHBoxLayout(Places);
    placesLayout->setContentsMargins(0, 0, 0, 0);
    placesLayout->setSpacing(2);
    placesLayout->addStretch(1);
    PathEdit = named(new QLineEdit(GroupBox3), "PathEdit");
    PathEdit->setFont(tahoma(kFontPixels));
    PathEdit->setAccessibleName(tr("Путь к папке"));
    PathEdit->setToolTip(tr("Путь к выбранной папке; можно ввести другой и нажать Enter"));
    PathEdit->installEventFilter(this);
    NewFolderBut = named(new QPushButton(tr("&Новая папка"), GroupBox3), "NewFolderBut");
    NewFolderBut->setFont(tahoma(kFontPixels));
    NewFolderBut->setToolTip(tr("Создать папку в выбранной папке"));
    NewFolderBut->setAutoDefault(false);
    auto* pathLayout = new QHBoxLayout;
    pathLayout->setSpacing(4);
    pathLayout->addWidget(PathEdit, 1);
    pathLayout->addWidget(NewFolderBut);
    auto* treeLayout = new QVBoxLayout(GroupBox3);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    treeLayout->addWidget(Places);
    treeLayout->addLayout(pathLayout);
    treeLayout->addWidget(FolderView);
}

void TForm2::connectHandlers() {
    connect(FolderView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm2::FolderViewChange);
    connect(OKbtn1, &QPushButton::clicked, this, &TForm2::OKbtn1Click);
    connect(NewFolderBut, &QPushButton::clicked, this, &TForm2::NewFolderButClick);
    // A new folder renamed: the selection follows it to its name. The model sorts its rows again
    // a moment after a rename, which can leave the selection on a neighbour: the folder is
    // selected by its path once that is done, and at once should no new order come.
    connect(folders_, &QFileSystemModel::fileRenamed, this,
            [this](const QString& folder, const QString& /*oldName*/, const QString& newName) {
                renamedTo_ = QFile::encodeName(folder + QLatin1Char('/') + newName).toStdString();
                QMetaObject::invokeMethod(
                    this, [this] { selectRenamed(false); }, Qt::QueuedConnection);
            });
    connect(names_, &QAbstractItemModel::layoutChanged, this, [this] { selectRenamed(true); });
    connect(Cancel3, &QPushButton::clicked, this, &TForm2::Cancel3Click);
}

QString TForm2::selectedPath() const {
    const QModelIndexList rows = FolderView->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : folderPath(rows.first());
}

QModelIndex TForm2::folderIndex(const QString& path) const {
    return names_->mapFromSource(folders_->index(path));
}

QString TForm2::folderPath(const QModelIndex& index) const {
    return folders_->filePath(names_->mapToSource(index));
}

bool TForm2::showFolder(const std::string& folder) {
    const QString path = QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(folder)));
    if (!QDir::isAbsolutePath(path)) {
        return false; // "НЕ ВЫБРАНА", or a text typed that names no folder yet
    }
    const QModelIndex source = folders_->index(path);
    const QModelIndex index = names_->mapFromSource(source);
    if (!source.isValid() || !folders_->isDir(source) || !index.isValid()) {
        return false;
    }
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) {
        FolderView->expand(above);
    }
    FolderView->setCurrentIndex(index);
    FolderView->scrollTo(index);
    return true;
}

void TForm2::openAt(const std::string& folder) {
    const QString path = QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(folder)));
    if (!showFolder(folder) && QDir::isAbsolutePath(path)) {
        // Up to the nearest folder there is; "/" alone is no nearer than the tree's own top.
        for (QString above = QFileInfo(path).path(); above != QStringLiteral("/");
             above = QFileInfo(above).path()) {
            if (showFolder(QFile::encodeName(above).toStdString())) {
                setPathText(path, true);
                typedBytes_ = folder;
                return;
            }
        }
    }
    // Whatever was typed the last time is gone: the field shows the selection.
    setPathText(selectedPath(), false);
}

void TForm2::setPathText(const QString& path, bool typed) {
    PathEdit->setText(path);
    PathEdit->setModified(typed);
    typedBytes_.clear();
}

std::string TForm2::chosenFolder() const {
    const QString typed = PathEdit->text();
    if (PathEdit->isModified() && QDir::isAbsolutePath(typed)) {
        if (!typedBytes_.empty() &&
            typed == QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(typedBytes_)))) {
            return typedBytes_;
        }
        return QFile::encodeName(QDir::cleanPath(typed)).toStdString();
    }
    const QString path = selectedPath();
    // The folder's own bytes: its shown text may have lost some. Should it have gone meanwhile,
    // the text stands for it, and the search or sort says what is missing.
    const Result<std::string> bytes = diskPathOfShown(path);
    return bytes ? bytes.value() : path.toStdString();
}

void TForm2::PathEditEnter() {
    const QString typed = PathEdit->text();
    if (!QDir::isAbsolutePath(typed)) {
        return;
    }
    const std::string bytes = QFile::encodeName(QDir::cleanPath(typed)).toStdString();
    openAt(bytes);
    if (selectedPath() != QDir::cleanPath(typed)) {
        setPathText(typed, true);
    }
}

void TForm2::NewFolderButClick() {
    renamedTo_.clear();
    const QModelIndex parent = folders_->index(selectedPath());
    if (!parent.isValid()) {
        return;
    }
    const QString base = tr("Новая папка");
    QString name = base;
    for (int number = 2; QFileInfo::exists(folders_->filePath(parent) + QLatin1Char('/') + name);
         ++number) {
        name = QStringLiteral("%1 (%2)").arg(base).arg(number);
    }
    const QModelIndex made = folders_->mkdir(parent, name);
    if (!made.isValid()) {
        Label1->setText(tr("Не удалось создать папку в «%1»")
                            .arg(QString::fromStdString(
                                ShortenPath(selectedPath().toStdString(), kLabelPathLimit))));
        Label1->adjustSize();
        return;
    }
    const QModelIndex shown = names_->mapFromSource(made);
    FolderView->expand(shown.parent());
    FolderView->setCurrentIndex(shown);
    FolderView->scrollTo(shown);
    FolderView->edit(shown);
}

void TForm2::selectRenamed(bool sorted) {
    if (renamedTo_.empty()) {
        return;
    }
    FolderView->clearSelection();
    showFolder(renamedTo_);
    FolderViewChange(); // the same row selected again tells nothing
    if (sorted) {
        renamedTo_.clear(); // later orders are the user's
    }
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PathEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PathEditEnter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::showPlaces() {
    auto* row = static_cast<QHBoxLayout*>(Places->layout());
    for (QToolButton* old : Places->findChildren<QToolButton*>()) {
        delete old;
    }
    int at = 0;
    for (const Place& place : userPlaces()) {
        auto* button = new QToolButton(Places);
        const QString name = QString::fromStdString(place.name);
        button->setText(name);
        button->setAccessibleName(name);
        button->setToolTip(QFile::decodeName(QByteArray::fromStdString(place.path)));
        button->setIcon(style()->standardIcon(placeIcon(place.kind)));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFont(tahoma(kFontPixels));
        connect(button, &QToolButton::clicked, this,
                [this, path = place.path] { showFolder(path); });
        row->insertWidget(at++, button);
    }
}

void TForm2::FolderViewChange() {
    setPathText(selectedPath(), false);
    Label1->setText(
        QString::fromStdString(ShortenPath(selectedPath().toStdString(), kLabelPathLimit)));
    Label1->adjustSize();
}

void TForm2::OKbtn1Click() {
    emit folderChosen(QByteArray::fromStdString(chosenFolder()));
    accept();
}

void TForm2::Cancel3Click() {
    reject();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        showPlaces(); // a disk may have come or gone since the last time
        keepOnScreen(*this);
    }
}

void TForm2::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The tree's box is docked to the top and follows the window's width.
    GroupBox3->resize(width(), kTreeBoxHeight);
}

} // namespace brelk
