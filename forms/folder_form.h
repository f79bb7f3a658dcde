#pragma once

#include <QDialog>

class QFileSystemModel;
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

    // Handlers, public so that tests can drive them as a click would.
    void FolderViewChange();
    void OKbtn1Click();
    void Cancel3Click();

    QGroupBox* GroupBox3 = nullptr;
    QTreeView* FolderView = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* OKbtn1 = nullptr;
    QPushButton* Cancel3 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TForm1& main_;
    QFileSystemModel* folders_ = nullptr;
};

} // namespace brelk
