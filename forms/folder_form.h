// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <string>

class QFileSystemModel;
class QSortFilterProxyModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace brelk {

// The folder picker for the search folder and the destination folder. Made once at start-up and
// kept, so that the tree keeps what was expanded and selected from one use to the next.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // The absolute path of the selected folder; empty while none is selected.
    QString selectedPath() const;
    // The tree's row of a folder (invalid for a path the tree has not loaded) and back.
    QModelIndex folderIndex(const QString& path) const;
    QString folderPath(const QModelIndex& index) const;
    // Selects the folder (its bytes) in the tree, opened down to it and in sight; false, with
    // the tree as it was, when there is no such folder.
    bool showFolder(const std::string& folder);
    // Opens the tree at `folder` (its bytes), as showFolder() does; a folder not made yet (a
    // destination the sort will make) opens the tree at its nearest existing folder below "/",
    // with `folder` in the path field, so that OK keeps it.
    void openAt(const std::string& folder);

    // Handlers, public so that tests can drive them as a click would.
    void FolderViewChange();
    void OKbtn1Click();
    void Cancel3Click();
    // Enter in the path field: the tree opens at the folder typed, or at its nearest existing
    // folder, the text kept for OK.
    void PathEditEnter();
    // Makes a folder "Новая папка" ("(2)", ... when taken) in the selected one, selects it and
    // opens its name for editing.
    void NewFolderButClick();

    QGroupBox* GroupBox3 = nullptr;
    // Above the tree: home, pictures, and the disks plugged in and shares mounted when the
    // dialog opens, a button each.
    QWidget* Places = nullptr;
    // Above the tree: the selected folder's path, to read, copy or type a path into.
    QLineEdit* PathEdit = nullptr;
    QPushButton* NewFolderBut = nullptr;
    QTreeView* FolderView = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* OKbtn1 = nullptr;
    QPushButton* Cancel3 = nullptr;

signals:
    // OK: the folder chosen, its bytes (a name that is no UTF-8 stays whole).
    void folderChosen(const QByteArray& bytes);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Enter in the path field goes to the folder typed instead of pressing OK.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The folders of the whole disk, from "/"; its top row.
    QModelIndex buildFolderModel();
    // The tree of folders, opened at its top.
    void buildFolderView(const QModelIndex& fileSystemRoot);
    // Above the tree: the places, the path field and "Новая папка".
    void buildPathRow();
    void connectHandlers();
    void showPlaces();
    // Shows `path` in the path field, as typed (`typed`: OK takes it) or as the selection's.
    void setPathText(const QString& path, bool typed);
    // The folder OK chooses: the path field's when typed, else the selection's; its bytes.
    std::string chosenFolder() const;
    // Selects the folder a rename of a new folder gave its name; `sorted`: the model has put
    // its rows in their new order, the last time needed.
    void selectRenamed(bool sorted);

    QFileSystemModel* folders_ = nullptr;
    // The tree sees the names alone: the model's size, type and date columns would be hidden
    // columns still announced, in English, by a screen reader.
    QSortFilterProxyModel* names_ = nullptr;
    // The bytes of the folder openAt() put in the path field, while its text is unchanged.
    std::string typedBytes_;
    // The path of the last new folder renamed, followed by the selection until another is made.
    std::string renamedTo_;
};

} // namespace brelk
