// SPDX-License-Identifier: GPL-3.0-or-later
// The folder dialog driven through the main window, as the user opens it from either tab.
#include "core/shorten_path.h"
#include "forms/folder_form.h"
#include "forms/main_form.h"
#include "platform/desktop/shown_path.h"
#include "tests/support/files.h"
#include "tests/support/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using brelk::TForm1;
using brelk::TForm2;
using brelk::testing::control;

namespace {

// The file system model behind the tree's column of names.
QFileSystemModel* foldersOf(TForm2& dialog) {
    // The tree shows a proxy, with the file system model behind it. Null comes back if either
    // turns out to be of another type.
    auto* names = qobject_cast<QSortFilterProxyModel*>(dialog.FolderView->model());
    return names != nullptr ? qobject_cast<QFileSystemModel*>(names->sourceModel()) : nullptr;
}

// Selects path in the tree as a click on it would.
void selectFolder(TForm2& dialog, const QString& path) {
    // folderIndex gives an index of the tree's own model, not of the one behind it. Making it
    // current selects it too, and the dialog need not be visible for that.
    dialog.FolderView->setCurrentIndex(dialog.folderIndex(path));
}

// The names listed under path, loading them when not yet loaded.
QStringList childNames(TForm2& dialog, const QString& path) {
    // QFileSystemModel lists a folder in the background, so an early call may return too few names
    // or none; the caller has to ask again until the list is right. Sorting makes the answer
    // independent of the order in the tree.
    QAbstractItemModel* model = dialog.FolderView->model();
    const QModelIndex parent = dialog.folderIndex(path);
    if (model->canFetchMore(parent)) {
        model->fetchMore(parent);
    }
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        names << model->index(row, 0, parent).data().toString();
    }
    names.sort();
    return names;
}

// A folder of its own below the temporary one for each case, removed by its bytes at the end.
struct BytesFolder {
    // The data row's name goes into the path, as in "/bytes-search tab", so the rows of a test do
    // not meet each other's folders. text is the path as shown, bytes the one system calls take.
    explicit BytesFolder(const QString& parent)
        : text(parent + QStringLiteral("/bytes-") + QString::fromUtf8(QTest::currentDataTag())),
          bytes(QFile::encodeName(text)) {
        ::mkdir(bytes.constData(), 0755);
    }
    // QTemporaryDir, going by text, cannot remove names that are no UTF-8.
    ~BytesFolder() { brelk::testing::removeTree(bytes.toStdString()); }
    // Must stay above bytes: members are initialised in order of declaration, and bytes is made
    // from text.
    QString text;
    QByteArray bytes;
};

// The status line puts two spaces before the path and shortens it to 60, while the dialog's label
// allows 50, so a long folder can read differently in the two.
QString statusFor(const QString& path) {
    return QStringLiteral("  ") +
           QString::fromStdString(brelk::ShortenPath(path.toStdString(), 60));
}

} // namespace

class FolderDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void treeHoldsFoldersOnlyUnderSlash();
    void treeIsAPlainFolderTree();
    void okFillsTheFieldOfTheCurrentTab_data();
    void okFillsTheFieldOfTheCurrentTab();
    void okWithNothingSelectedWritesEmptyText_data();
    void okWithNothingSelectedWritesEmptyText();
    void statusLineShowsTheSelectionAfterEitherButton_data();
    void statusLineShowsTheSelectionAfterEitherButton();
    void selectionChangeShortensTheLabel_data();
    void selectionChangeShortensTheLabel();
    void clickOnAFolderSelectsIt_data();
    void clickOnAFolderSelectsIt();
    void folderNamedInNoUtf8IsUsedByItsBytes_data();
    void folderNamedInNoUtf8IsUsedByItsBytes();
    void bytesOfShownPaths_data();
    void bytesOfShownPaths();
    void pathFieldGoesToTheFolderTyped_data();
    void pathFieldGoesToTheFolderTyped();
    void okKeepsAFolderNotMadeYet_data();
    void okKeepsAFolderNotMadeYet();
    void newFolderIsMadeAndNamed();

private:
    // Runs opener's click, which shows the dialog modally, and clicks button inside that modal
    // loop; tells whether the dialog was modal then.
    bool openAndPress(QPushButton* opener, QPushButton* button);

    // One folder serves the whole run, so later cases see what a case leaves in it.
    // treeHoldsFoldersOnlyUnderSlash expects a single visible folder there, so a test that adds
    // others has to remove them.
    QTemporaryDir dir_;
    QString deep_; // long enough that the label and the status line shorten it
    std::unique_ptr<TForm1> main_;
    std::unique_ptr<TForm2> dialog_;
};

void FolderDialogTest::init() {
    QVERIFY(dir_.isValid());
    deep_ = dir_.path() + QStringLiteral("/Фотографии/2006/Отпуск на море/Первая неделя");
    QVERIFY(QDir().mkpath(deep_));
    main_ = std::make_unique<TForm1>();
    dialog_ = std::make_unique<TForm2>();
    main_->setFolderDialog(dialog_.get());
}

void FolderDialogTest::cleanup() {
    main_->setFolderDialog(nullptr);
    dialog_.reset();
    main_.reset();
}

bool FolderDialogTest::openAndPress(QPushButton* opener, QPushButton* button) {
    bool modal = false;
    // Queued before the click, because opener->click() returns only once the dialog closes; the
    // timer fires inside the dialog's own event loop. The captured locals still exist then for the
    // same reason. A button that did not close the dialog would leave the test waiting here.
    QTimer::singleShot(0, dialog_.get(), [&] {
        modal = QApplication::activeModalWidget() == dialog_.get();
        button->click();
    });
    opener->click();
    return modal;
}

void FolderDialogTest::treeHoldsFoldersOnlyUnderSlash() {
    QAbstractItemModel* model = dialog_->FolderView->model();
    const QModelIndex top = dialog_->FolderView->rootIndex();
    QCOMPARE(model->rowCount(top), 1);
    QCOMPARE(dialog_->folderPath(model->index(0, 0, top)), QStringLiteral("/"));

    QFile file(dir_.path() + QStringLiteral("/notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral(".hidden")));
    // notes.txt and .hidden must both stay out, leaving the one folder that init made. Polling
    // repeats childNames until the background listing has arrived.
    QTRY_COMPARE(childNames(*dialog_, dir_.path()), QStringList{QStringLiteral("Фотографии")});
}

void FolderDialogTest::treeIsAPlainFolderTree() {
    QTreeView* tree = dialog_->FolderView;
    QCOMPARE(dialog_->windowTitle(), QStringLiteral("Выбор папки"));
    QVERIFY(foldersOf(*dialog_)->testOption(QFileSystemModel::DontWatchForChanges));
    QCOMPARE(tree->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(!tree->rootIsDecorated());
    QCOMPARE(tree->indentation(), 19);
    // One column of names: no hidden columns for a screen reader to find.
    QCOMPARE(tree->model()->columnCount(), 1);
    QVERIFY(!tree->isColumnHidden(0));
}

// Two of the rows cross tab and button: the tab in front decides which field gets the folder, and
// pressing the other tab's button does not change that.
void FolderDialogTest::okFillsTheFieldOfTheCurrentTab_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("toDestination");

    QTest::newRow("search tab, its button") << 0 << "Select1" << false;
    QTest::newRow("search tab, sort tab's button") << 0 << "Select2" << false;
    QTest::newRow("sort tab, its button") << 1 << "Select2" << true;
    QTest::newRow("sort tab, search tab's button") << 1 << "Select1" << true;
}

void FolderDialogTest::okFillsTheFieldOfTheCurrentTab() {
    QFETCH(int, tab);
    QFETCH(QString, opener);
    QFETCH(bool, toDestination);

    control<QLineEdit>(*main_, "Edit2")->setText(QStringLiteral("search before"));
    control<QLineEdit>(*main_, "Edit1")->setText(QStringLiteral("destination before"));
    control<QTabWidget>(*main_, "PageControl1")->setCurrentIndex(tab);
    selectFolder(*dialog_, deep_);
    auto* button = main_->findChild<QPushButton*>(opener);
    QVERIFY(button);

    QVERIFY(openAndPress(button, dialog_->OKbtn1));

    QCOMPARE(dialog_->result(), int(QDialog::Accepted));
    QVERIFY(!dialog_->isVisible());
    // The full path goes into the field, not the shortened one of the label.
    QCOMPARE(dialog_->selectedPath(), deep_);
    QCOMPARE(control<QLineEdit>(*main_, "Edit1")->text(),
             toDestination ? deep_ : QStringLiteral("destination before"));
    QCOMPARE(control<QLineEdit>(*main_, "Edit2")->text(),
             toDestination ? QStringLiteral("search before") : deep_);
}

void FolderDialogTest::okWithNothingSelectedWritesEmptyText_data() {
    QTest::addColumn<int>("tab");
    QTest::newRow("search tab") << 0;
    QTest::newRow("sort tab") << 1;
}

void FolderDialogTest::okWithNothingSelectedWritesEmptyText() {
    QFETCH(int, tab);
    control<QLineEdit>(*main_, "Edit2")->setText(QStringLiteral("/earlier"));
    control<QLineEdit>(*main_, "Edit1")->setText(QStringLiteral("/earlier"));
    control<QTabWidget>(*main_, "PageControl1")->setCurrentIndex(tab);
    QCOMPARE(dialog_->selectedPath(), QString());

    QVERIFY(openAndPress(control<QPushButton>(*main_, "Select1"), dialog_->OKbtn1));

    QLineEdit* target =
        tab == 0 ? control<QLineEdit>(*main_, "Edit2") : control<QLineEdit>(*main_, "Edit1");
    QLineEdit* other =
        tab == 0 ? control<QLineEdit>(*main_, "Edit1") : control<QLineEdit>(*main_, "Edit2");
    QCOMPARE(target->text(), QString());
    QCOMPARE(other->text(), QStringLiteral("/earlier"));
}

// The two buttons differ in the dialog's result; the status line shows the selected folder either
// way.
void FolderDialogTest::statusLineShowsTheSelectionAfterEitherButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << "OKbtn1" << int(QDialog::Accepted);
    QTest::newRow("Отмена") << "Cancel3" << int(QDialog::Rejected);
}

void FolderDialogTest::statusLineShowsTheSelectionAfterEitherButton() {
    QFETCH(QString, button);
    QFETCH(int, result);
    auto* press = dialog_->findChild<QPushButton*>(button);
    QVERIFY(press);
    control<QLabel>(*main_, "StaticText1")->setText(QStringLiteral("before"));
    selectFolder(*dialog_, deep_);

    QVERIFY(openAndPress(control<QPushButton>(*main_, "Select1"), press));

    QCOMPARE(dialog_->result(), result);
    QCOMPARE(control<QLabel>(*main_, "StaticText1")->text(), statusFor(deep_));

    // The dialog is kept: opened again, it still has the folder selected.
    control<QLabel>(*main_, "StaticText1")->setText(QStringLiteral("before"));
    QVERIFY(openAndPress(control<QPushButton>(*main_, "Select1"), dialog_->Cancel3));
    QCOMPARE(dialog_->selectedPath(), deep_);
    QCOMPARE(control<QLabel>(*main_, "StaticText1")->text(), statusFor(deep_));
}

// The long row adds 45 characters to the temporary path. Behind one such as /tmp/name-AbCdEf, with
// 16, that makes 61, over the label's 50. The short row is the temporary path alone, which has to
// fit for the label to show it whole.
void FolderDialogTest::selectionChangeShortensTheLabel_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("shownWhole");
    QTest::newRow("short") << QString() << true;
    QTest::newRow("long") << QStringLiteral("/Фотографии/2006/Отпуск на море/Первая неделя")
                          << false;
}

void FolderDialogTest::selectionChangeShortensTheLabel() {
    QFETCH(QString, relative);
    QFETCH(bool, shownWhole);
    const QString path = dir_.path() + relative;
    QCOMPARE(dialog_->Label1->text(), QStringLiteral("Folder"));

    selectFolder(*dialog_, path);

    QCOMPARE(dialog_->selectedPath(), path);
    QCOMPARE(dialog_->Label1->text(),
             QString::fromStdString(brelk::ShortenPath(path.toStdString(), 50)));
    // The comparison above would agree with ShortenPath even if that shortened nothing; this one
    // tells whether the text was in fact cut.
    QCOMPARE(dialog_->Label1->text() == path, shownWhole);
}

void FolderDialogTest::clickOnAFolderSelectsIt_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
}

void FolderDialogTest::clickOnAFolderSelectsIt() {
    QFETCH(Qt::MouseButton, button);
    QTreeView* tree = dialog_->FolderView;
    dialog_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    // Opens the ancestors from the parent of deep_ upward and ends past "/", whose parent is
    // invalid. deep_ itself can stay closed, as only its row has to show.
    for (QModelIndex folder = dialog_->folderIndex(deep_).parent(); folder.isValid();
         folder = folder.parent()) {
        tree->expand(folder);
    }
    // Rows move while folders load and sort, so the index is looked up afresh each time.
    QTRY_VERIFY([&] {
        // Scrolling belongs inside the retry, since folders still loading can push the row away
        // again. The row counts once its rectangle lies wholly in the viewport; one not laid out
        // yet has a null rectangle, which contains() refuses. The click below aims at its centre.
        tree->scrollTo(dialog_->folderIndex(deep_));
        return tree->viewport()->rect().contains(tree->visualRect(dialog_->folderIndex(deep_)));
    }());

    QTest::mouseClick(tree->viewport(), button, {},
                      tree->visualRect(dialog_->folderIndex(deep_)).center());

    QCOMPARE(dialog_->selectedPath(), deep_);
    QCOMPARE(dialog_->Label1->text(),
             QString::fromStdString(brelk::ShortenPath(deep_.toStdString(), 50)));
}

void FolderDialogTest::folderNamedInNoUtf8IsUsedByItsBytes_data() {
    QTest::addColumn<int>("tab");
    QTest::newRow("search tab") << 0;
    QTest::newRow("sort tab") << 1;
}

void FolderDialogTest::folderNamedInNoUtf8IsUsedByItsBytes() {
    QFETCH(int, tab);
    // "café" in Latin-1: byte 0xE9 alone is no UTF-8.
    const BytesFolder base(dir_.path());
    const std::string cafe = base.bytes.toStdString() + "/caf\xE9";
    QCOMPARE(::mkdir(cafe.c_str(), 0755), 0);
    QVERIFY(::close(::open((cafe + "/menu.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)) == 0);
    const QString shown = base.text + QStringLiteral("/caf\uFFFD");
    // The shown text's UTF-8 is another name, which does not exist.
    QVERIFY(::access(shown.toStdString().c_str(), F_OK) != 0);
    const brelk::Result<std::string> looked = brelk::diskPathOfShown(shown);
    QVERIFY(looked.ok());
    QCOMPARE(looked.value(), cafe);

    // As "OK" hands the folder over. (Qt 6 lists no name that is no UTF-8 in the tree, so the
    // dialog itself cannot be shown one here.)
    control<QTabWidget>(*main_, "PageControl1")->setCurrentIndex(tab);
    if (tab == 0) {
        main_->setSearchFolder(looked.value());
    } else {
        main_->setSortFolder(looked.value());
    }

    QLineEdit* edit =
        tab == 0 ? control<QLineEdit>(*main_, "Edit2") : control<QLineEdit>(*main_, "Edit1");
    const auto folderBytes = [&] {
        return tab == 0 ? main_->searchFolderBytes() : main_->sortFolderBytes();
    };
    QCOMPARE(edit->text(), shown);
    QCOMPARE(folderBytes(), cafe);
    if (tab == 0) {
        main_->FindButClick();
        QCOMPARE(main_->results().rowCount(), 2);
        QCOMPARE(main_->results().cell(brelk::ResultsList::Path, 1), cafe + "/menu.txt");
    }
    // Once the user edits the text, the text is the folder.
    edit->setText(base.text);
    QCOMPARE(folderBytes(), base.bytes.toStdString());
    edit->setText(shown);
    QCOMPARE(folderBytes(), cafe);
}

void FolderDialogTest::bytesOfShownPaths_data() {
    QTest::addColumn<QByteArrayList>("folders"); // made below the temporary folder
    QTest::addColumn<QString>("shown");          // below the temporary folder
    QTest::addColumn<QByteArray>("expected");    // empty: a reason instead
    QTest::newRow("UTF-8 as it is")
        << QByteArrayList{"Фото/2006"} << QStringLiteral("/Фото/2006") << QByteArray("/Фото/2006");
    QTest::newRow("bad byte") << QByteArrayList{"caf\xE9/x"} << QStringLiteral("/caf\uFFFD/x")
                              << QByteArray("/caf\xE9/x");
    // 0xC0, 0xC1 and 0xFF occur in no valid UTF-8, and each shows as one U+FFFD. With two in the
    // upper name and one in the lower, both levels have to be matched to names on disk.
    QTest::newRow("bad bytes in two levels")
        << QByteArrayList{"\xC0\xC1/\xFF"} << QStringLiteral("/\uFFFD\uFFFD/\uFFFD")
        << QByteArray("/\xC0\xC1/\xFF");
    QTest::newRow("beside a file shown alike")
        << QByteArrayList{"caf\xE9", "caf\xE8.file"} << QStringLiteral("/caf\uFFFD")
        << QByteArray("/caf\xE9");
    // 0xE9 and 0xE8 both show as U+FFFD, so the text fits two folders. Picking one would be a
    // guess; a reason must come back instead.
    QTest::newRow("two folders shown alike")
        << QByteArrayList{"caf\xE9", "caf\xE8"} << QStringLiteral("/caf\uFFFD") << QByteArray();
    QTest::newRow("gone") << QByteArrayList{} << QStringLiteral("/caf\uFFFD") << QByteArray();
}

void FolderDialogTest::bytesOfShownPaths() {
    QFETCH(QByteArrayList, folders);
    QFETCH(QString, shown);
    QFETCH(QByteArray, expected);
    const BytesFolder below(dir_.path());
    const QByteArray& base = below.bytes;
    for (const QByteArray& folder : folders) {
        const QByteArray path = base + '/' + folder;
        if (folder.endsWith(".file")) {
            QVERIFY(::close(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644)) == 0);
            continue;
        }
        QByteArray made = base;
        // mkdir makes one level at a time: "caf\xE9/x" needs "caf\xE9" first, then "caf\xE9/x".
        // EEXIST is let through so that entries may share an upper level.
        for (const QByteArray& name : folder.split('/')) {
            made += '/' + name;
            QVERIFY(::mkdir(made.constData(), 0755) == 0 || errno == EEXIST);
        }
    }
    const brelk::Result<std::string> bytes = brelk::diskPathOfShown(below.text + shown);
    // An empty expectation stands for failure. Either kind is accepted, as the table does not say
    // whether no folder or several fit.
    if (expected.isEmpty()) {
        QVERIFY(!bytes);
        QVERIFY(bytes.reason().kind == brelk::FailureKind::NotFound ||
                bytes.reason().kind == brelk::FailureKind::SeveralFolders);
    } else {
        // The message of QVERIFY2 can be evaluated on success too, so ok() is asked again to call
        // reason() on a failure only.
        QVERIFY2(bytes.ok(), bytes.ok() ? "" : bytes.reason().describe().c_str());
        QCOMPARE(QByteArray::fromStdString(bytes.value()), base + expected);
    }
}

void FolderDialogTest::pathFieldGoesToTheFolderTyped_data() {
    QTest::addColumn<QString>("typed");    // below the temporary folder
    QTest::addColumn<QString>("selected"); // below the temporary folder
    QTest::addColumn<bool>("kept");        // the field keeps the text typed, for OK
    QTest::newRow("a folder") << "/Фотографии/2006"
                              << "/Фотографии/2006" << false;
    QTest::newRow("untidy") << "//Фотографии/./2006/"
                            << "/Фотографии/2006" << false;
    QTest::newRow("not made yet") << "/Фотографии/2007/Лето"
                                  << "/Фотографии" << true;
}

// The path field shows the selection; Enter there opens the tree at the folder typed, or at its
// nearest existing folder with the text kept, and presses no OK.
void FolderDialogTest::pathFieldGoesToTheFolderTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, selected);
    QFETCH(bool, kept);
    dialog_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    selectFolder(*dialog_, deep_);
    QCOMPARE(dialog_->PathEdit->text(), deep_);

    // As typed: QTest types no Cyrillic.
    dialog_->PathEdit->setFocus();
    dialog_->PathEdit->setText(dir_.path() + typed);
    dialog_->PathEdit->setModified(true);
    QTest::keyClick(dialog_->PathEdit, Qt::Key_Return);

    QVERIFY(dialog_->isVisible()); // Enter went to the field, not to OK
    QCOMPARE(dialog_->selectedPath(), dir_.path() + selected);
    QCOMPARE(dialog_->PathEdit->text(), kept ? dir_.path() + typed : dir_.path() + selected);
    dialog_->hide();
}

void FolderDialogTest::okKeepsAFolderNotMadeYet_data() {
    QTest::addColumn<bool>("typed"); // typed into the path field, else from the sort tab's edit
    QTest::newRow("from the edit") << false;
    QTest::newRow("typed") << true;
}

// A destination the sort will make: OK hands over the folder as given, not its parent; a click
// on a folder of the tree then chooses that one.
void FolderDialogTest::okKeepsAFolderNotMadeYet() {
    QFETCH(bool, typed);
    const QString missing = dir_.path() + QStringLiteral("/Фотографии/Сортировка");
    control<QTabWidget>(*main_, "PageControl1")->setCurrentIndex(1);
    control<QLineEdit>(*main_, "Edit1")->setText(typed ? deep_ : missing);
    QTimer::singleShot(0, dialog_.get(), [&] {
        if (typed) {
            dialog_->PathEdit->setText(missing);
            dialog_->PathEdit->setModified(true);
            dialog_->PathEditEnter();
        }
        QCOMPARE(dialog_->selectedPath(), dir_.path() + QStringLiteral("/Фотографии"));
        dialog_->OKbtn1->click();
    });
    control<QPushButton>(*main_, "Select2")->click();
    QCOMPARE(control<QLineEdit>(*main_, "Edit1")->text(), missing);
    QCOMPARE(main_->sortFolderBytes(), missing.toStdString());

    QTimer::singleShot(0, dialog_.get(), [&] {
        selectFolder(*dialog_, deep_);
        dialog_->OKbtn1->click();
    });
    control<QPushButton>(*main_, "Select2")->click();
    QCOMPARE(control<QLineEdit>(*main_, "Edit1")->text(), deep_);
}

// "Новая папка" makes a folder in the selected one, a second one "(2)", selects it and opens its
// name for editing; the name typed renames it on the disk, and the selection follows.
void FolderDialogTest::newFolderIsMadeAndNamed() {
    QTemporaryDir place(dir_.path() + QStringLiteral("/new-XXXXXX"));
    QVERIFY(place.isValid());
    dialog_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));

    dialog_->FolderView->clearSelection();
    dialog_->NewFolderBut->click(); // nothing selected: nothing made
    QVERIFY(QDir(place.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    selectFolder(*dialog_, place.path());
    dialog_->NewFolderBut->click();
    QVERIFY(QFileInfo(place.path() + QStringLiteral("/Новая папка")).isDir());
    QCOMPARE(dialog_->selectedPath(), place.path() + QStringLiteral("/Новая папка"));
    selectFolder(*dialog_, place.path());
    dialog_->NewFolderBut->click();
    const QString second = place.path() + QStringLiteral("/Новая папка (2)");
    QVERIFY(QFileInfo(second).isDir());
    QCOMPARE(dialog_->selectedPath(), second);

    // The first one's editor closed as the second was made.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QLineEdit*> editors = dialog_->FolderView->viewport()->findChildren<QLineEdit*>();
    QCOMPARE(editors.size(), 1);
    QLineEdit* editor = editors.first();
    QCOMPARE(editor->text(), QStringLiteral("Новая папка (2)"));
    editor->setText(QStringLiteral("Отпуск"));
    QTest::keyClick(editor, Qt::Key_Return);
    const QString renamed = place.path() + QStringLiteral("/Отпуск");
    // The editor commits once back in the event loop.
    QTRY_VERIFY(QFileInfo(renamed).isDir());
    QVERIFY(!QFileInfo::exists(second));
    QTRY_COMPARE(dialog_->PathEdit->text(), renamed);
    QCOMPARE(dialog_->selectedPath(), renamed);
    // Once the model has sorted its rows again, the renamed folder is still the one selected.
    QTest::qWait(50);
    QCOMPARE(dialog_->selectedPath(), renamed);
    QVERIFY(dialog_->isVisible());
    dialog_->hide();
}

QTEST_MAIN(FolderDialogTest)
#include "test_folder_dialog.moc"
