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
    dialog_ = std::make_unique<TForm2>(*main_);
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
    main_->PageControl1->setCurrentIndex(tab);
    QString selected = QStringLiteral("(not shown)");
    QTimer::singleShot(0, dialog_.get(), [&] {
        selected = dialog_->selectedPath();
        dialog_->Cancel3->click();
    });
    (tab == 0 ? main_->Select1 : main_->Select2)->click();
    return selected;
}

void TestFolderPlaces::opensAtTheEditsFolder_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("edit");     // below the tree; empty: the edit's start text
    QTest::addColumn<QString>("selected"); // below the tree; empty: as before
    for (const int tab : {0, 1}) {
        const char* name = tab == 0 ? "search" : "sort";
        QTest::addRow("%s: a folder", name) << tab << "Фото/2006"
                                            << "Фото/2006";
        QTest::addRow("%s: with a trailing slash", name) << tab << "Фото/2006/"
                                                         << "Фото/2006";
        QTest::addRow("%s: a folder not made yet", name) << tab << "Фото/2007"
                                                         << "";
        QTest::addRow("%s: a file", name) << tab << "Фото/a.jpg"
                                          << "";
        QTest::addRow("%s: the start text", name) << tab << ""
                                                  << "";
    }
}

// The folder the tab's edit names is selected and in sight; without one the tree stays as the
// last use left it.
void TestFolderPlaces::opensAtTheEditsFolder() {
    QFETCH(int, tab);
    QFETCH(QString, edit);
    QFETCH(QString, selected);
    QVERIFY(tree_->file("Фото/a.jpg", "A"));
    tree_->folder("Фото/2006");
    tree_->folder("Другое");
    const QString root = QString::fromStdString(tree_->root()) + '/';
    // What an earlier use left selected.
    dialog_->showFolder(tree_->path("Другое"));
    QLineEdit* field = tab == 0 ? main_->Edit2 : main_->Edit1;
    if (!edit.isEmpty()) {
        field->setText(root + edit);
    }
    const QString shown = selectedOnOpening(tab);
    QCOMPARE(shown, root + (selected.isEmpty() ? QStringLiteral("Другое") : selected));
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
