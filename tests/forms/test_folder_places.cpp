// SPDX-License-Identifier: GPL-3.0-or-later
// Where the folder dialog opens, and the places above its tree it jumps to.
#include "forms/folder_form.h"
#include "forms/main_form.h"
#include "platform/desktop/places.h"
#include "tests/support/files.h"
#include "tests/support/widgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace brelk;
using namespace brelk::testing;

namespace {

// Place buttons by their names as they read, in their order.
QStringList placeNames(const TForm2& dialog) {
    QStringList names;
    for (const QToolButton* button :
         control<QWidget>(dialog, "Places")->findChildren<QToolButton*>()) {
        names << button->accessibleName();
    }
    return names;
}

} // namespace

class TestFolderPlaces : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensAtTheEditsFolder_data();
    void opensAtTheEditsFolder();
    void placesAboveTheTree();
    void placeJumpsToItsFolder();

private:
    // Opens the dialog with the tab's "Выбрать" and tells what was selected as it showed.
    QString selectedOnOpening(int tab);
    QString pathOnOpening_; // and what the path field held then

    std::unique_ptr<TestTree> tree_;
    QByteArray home_;
    std::unique_ptr<TForm1> main_;
    std::unique_ptr<TForm2> dialog_;
};

void TestFolderPlaces::init() {
    tree_ = std::make_unique<TestTree>();
    QVERIFY(tree_->isValid());
    home_ = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(tree_->folder("home")));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(tree_->folder("home/.config")));
    main_ = std::make_unique<TForm1>();
    dialog_ = std::make_unique<TForm2>();
    main_->setFolderDialog(dialog_.get());
}

void TestFolderPlaces::cleanup() {
    main_->setFolderDialog(nullptr);
    dialog_.reset();
    main_.reset();
    setMountTableForTests({});
    qputenv("HOME", home_);
    qunsetenv("XDG_CONFIG_HOME");
    tree_.reset();
}

QString TestFolderPlaces::selectedOnOpening(int tab) {
    control<QTabWidget>(*main_, "PageControl1")->setCurrentIndex(tab);
    QString selected = QStringLiteral("(not shown)");
    QTimer::singleShot(0, dialog_.get(), [&] {
        selected = dialog_->selectedPath();
        pathOnOpening_ = dialog_->PathEdit->text();
        dialog_->Cancel3->click();
    });
    (tab == 0 ? control<QPushButton>(*main_, "Select1") : control<QPushButton>(*main_, "Select2"))
        ->click();
    return selected;
}

void TestFolderPlaces::opensAtTheEditsFolder_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("edit");     // below the tree; empty: the edit's start text
    QTest::addColumn<QString>("selected"); // below the tree; empty: as before
    QTest::addColumn<QString>("field");    // the path field, below the tree; empty: the selection
    for (const int tab : {0, 1}) {
        const char* name = tab == 0 ? "search" : "sort";
        QTest::addRow("%s: a folder", name) << tab << "Фото/2006"
                                            << "Фото/2006"
                                            << "";
        QTest::addRow("%s: with a trailing slash", name) << tab << "Фото/2006/"
                                                         << "Фото/2006"
                                                         << "";
        QTest::addRow("%s: a folder not made yet", name) << tab << "Фото/2007"
                                                         << "Фото"
                                                         << "Фото/2007";
        QTest::addRow("%s: two levels not made yet", name) << tab << "Фото/2007/Лето/"
                                                           << "Фото"
                                                           << "Фото/2007/Лето";
        QTest::addRow("%s: a file", name) << tab << "Фото/a.jpg"
                                          << "Фото"
                                          << "Фото/a.jpg";
    }
    QTest::addRow("search: the start text") << 0 << ""
                                            << ""
                                            << "";
    // ~/Sort/, not made before the first sort: the tree opens at the home folder.
    QTest::addRow("sort: the start text") << 1 << ""
                                          << "home"
                                          << "home/Sort";
}

// The folder the tab's edit names is selected and in sight; one not made yet opens the tree at
// its nearest existing folder, with the edit's folder in the path field; without one the tree
// stays as the last use left it.
void TestFolderPlaces::opensAtTheEditsFolder() {
    QFETCH(int, tab);
    QFETCH(QString, edit);
    QFETCH(QString, selected);
    QFETCH(QString, field);
    QVERIFY(tree_->file("Фото/a.jpg", "A"));
    tree_->folder("Фото/2006");
    tree_->folder("Другое");
    const QString root = QString::fromStdString(tree_->root()) + '/';
    // What an earlier use left selected.
    dialog_->showFolder(tree_->path("Другое"));
    QLineEdit* edits =
        tab == 0 ? control<QLineEdit>(*main_, "Edit2") : control<QLineEdit>(*main_, "Edit1");
    if (!edit.isEmpty()) {
        edits->setText(root + edit);
    }
    const QString shown = selectedOnOpening(tab);
    QCOMPARE(shown, root + (selected.isEmpty() ? QStringLiteral("Другое") : selected));
    QCOMPARE(pathOnOpening_, field.isEmpty() ? shown : root + field);
    if (!selected.isEmpty()) {
        const QModelIndex index = dialog_->FolderView->currentIndex();
        QVERIFY(dialog_->FolderView->isExpanded(index.parent()));
    }
}

// Home and pictures from the user's folders, then the disks the desktop mounted and the network
// shares, named by their labels; the system's own mounts are not places.
void TestFolderPlaces::placesAboveTheTree() {
    tree_->folder("home/Картинки");
    QVERIFY(tree_->file("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Картинки\"\n"));
    QVERIFY(tree_->file("mountinfo",
                        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                        "23 22 0:21 / /proc rw - proc proc rw\n"
                        "24 22 8:2 / /boot rw shared:2 - ext4 /dev/sda2 rw\n"
                        "80 22 8:17 / /media/ann/CANON_DC rw,nosuid shared:40 - vfat /dev/sdb1 rw\n"
                        "81 22 0:50 / /mnt/Фото\\040NAS rw shared:41 - cifs //nas/photos rw\n"
                        "82 22 8:33 / /run/media/ann/Мой\\040диск rw - exfat /dev/sdc1 rw\n"
                        "83 22 0:51 / /home/ann/server rw - fuse.sshfs ann@host: rw\n"
                        "broken line\n"));
    setMountTableForTests(tree_->path("mountinfo"));
    dialog_->show();
    QCOMPARE(placeNames(*dialog_), (QStringList{"Домашняя папка", "Изображения", "CANON_DC",
                                                "Фото NAS", "Мой диск", "server"}));
    dialog_->hide();
    // Unplugged since: gone the next time the dialog opens.
    QVERIFY(writeFile(tree_->path("mountinfo"), "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"));
    dialog_->show();
    QCOMPARE(placeNames(*dialog_), (QStringList{"Домашняя папка", "Изображения"}));
}

void TestFolderPlaces::placeJumpsToItsFolder() {
    tree_->folder("home/Картинки");
    QVERIFY(tree_->file("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Картинки\"\n"));
    setMountTableForTests(tree_->path("no mounts"));
    dialog_->show();
    const QList<QToolButton*> buttons =
        control<QWidget>(dialog_.get(), "Places")->findChildren<QToolButton*>();
    QCOMPARE(buttons.size(), 2);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QCOMPARE(dialog_->selectedPath(), QString::fromStdString(tree_->path("home/Картинки")));
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QCOMPARE(dialog_->selectedPath(), QString::fromStdString(tree_->path("home")));
}

QTEST_MAIN(TestFolderPlaces)
#include "test_folder_places.moc"
