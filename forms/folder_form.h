#pragma once

#include <QDialog>

#include <string>

class QFileSystemModel;
class QSortFilterProxyModel;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace brelk {

class TForm1;

// The folder picker for the search folder and the destination folder. Made once at start-up and
// kept, so that the tree keeps what was expanded and selected from one use to the next.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(TForm1& main, QWidget* parent = nullptr);

    // The absolute path of the selected folder; empty while none is selected.
    QString selectedPath() const;
    // The tree's row of a folder (invalid for a path the tree has not loaded) and back.
    QModelIndex folderIndex(const QString& path) const;
    QString folderPath(const QModelIndex& index) const;
    // Selects the folder (its bytes) in the tree, opened down to it and in sight; false, with
    // the tree as it was, when there is no such folder.
    bool showFolder(const std::string& folder);

    // Handlers, public so that tests can drive them as a click would.
    void FolderViewChange();
    void OKbtn1Click();
    void Cancel3Click();

    QGroupBox* GroupBox3 = nullptr;
    // Above the tree: home, pictures, and the disks plugged in and shares mounted when the
    // dialog opens, a button each.
    QWidget* Places = nullptr;
    QTreeView* FolderView = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* OKbtn1 = nullptr;
    QPushButton* Cancel3 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showPlaces();

    TForm1& main_;
    QFileSystemModel* folders_ = nullptr;
    // The tree sees the names alone: the model's size, type and date columns would be hidden
    // columns still announced, in English, by a screen reader.
    QSortFilterProxyModel* names_ = nullptr;
};

} // namespace brelk
