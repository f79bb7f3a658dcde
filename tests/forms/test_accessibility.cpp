// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds in the main window, the folder dialog and the About box: the names it
// says, the folder tree it walks, the actions it takes on rows and buttons, and every choice of the
// main window made its ways. Also the icon every window shows.
#include "gui_fixture.h"

#include "forms/about_box.h"
#include "forms/app_font.h"
#include "forms/folder_form.h"
#include "forms/radio_group.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace brelk;
using namespace brelk::testing;

namespace {

// The marker text stands in for an object without an accessible interface. It is neither empty nor
// Cyrillic, so the name checks below fail on it and show it instead of crashing on a null pointer.
QString spokenName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface != nullptr ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

// The controls of window a user reaches with Tab while it shows what it shows now.
QList<QWidget*> reachableControls(QWidget* window) {
    QList<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // isVisibleTo() asks whether the widget would show once the window does, so controls on a
        // tab page that is not current drop out. A widget with a focus proxy hands its focus on
        // and is left out, or one stop would count twice. Names starting with "qt_" belong to
        // children Qt makes inside its own widgets.
        if (widget->isVisibleTo(window) && (widget->focusPolicy() & Qt::TabFocus) &&
            widget->focusProxy() == nullptr &&
            !widget->objectName().startsWith(QLatin1String("qt_"))) {
            controls << widget;
        }
    }
    return controls;
}

bool hasCyrillic(const QString& text) {
    for (const QChar c : text) {
        // U+0400 to U+04FF is the Unicode Cyrillic block. One such letter is enough: "Папка"
        // passes on its first letter, "OK" has none and gives false.
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) {
            return true;
        }
    }
    return false;
}

// What the window takes from a choice: a box's text, a radio group's checked caption.
QString choiceOf(QWidget* control) {
    if (auto* box = qobject_cast<QComboBox*>(control)) {
        return box->currentText();
    }
    // Whatever is not a combo box has to be a RadioGroup, for the cast is used unchecked. A
    // negative itemIndex() means no button is checked and gives an empty string.
    auto* group = qobject_cast<RadioGroup*>(control);
    return group->itemIndex() < 0 ? QString() : group->item(group->itemIndex())->text();
}

// The list a screen reader finds below a combo box, and the cell of its item `row`.
QAccessibleInterface* listOf(QComboBox* box) {
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(box);
    // The list is found by its role, not by a fixed child number, since a combo box can expose
    // other children too, such as its edit. A box without an interface ends the loop before
    // childCount() is called.
    for (int child = 0; combo != nullptr && child < combo->childCount(); ++child) {
        if (combo->child(child)->role() == QAccessible::List) {
            return combo->child(child);
        }
    }
    return nullptr;
}

// Goes through the table interface of the list, where an item is the cell in column 0 of its row.
// Gives null when the list or its table interface is absent, so callers check the result before
// they act on it.
QAccessibleInterface* itemOf(QComboBox* box, int row) {
    QAccessibleInterface* list = listOf(box);
    if (list == nullptr || list->tableInterface() == nullptr) {
        return nullptr;
    }
    return list->tableInterface()->cellAt(row, 0);
}

} // namespace

// Each test function, and each row of a data-driven one, gets new windows from init() and loses
// them in cleanup(), so a tab, a selection or a choice left by one test does not reach the next.
class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void namedControls_data();
    void namedControls();
    void everyReachableControlHasItsOwnRussianName_data();
    void everyReachableControlHasItsOwnRussianName();
    void folderTreeIsOneColumnOfNames();
    void actionOnAFolderRowSelectsThatRow();
    void pressReturnsAtOnceAndASecondPressBeforeTheStartIsVoid();
    void everyWindowShowsTheProgramIcon();
    void everyBoxChoiceAsAScreenReaderMakesIt_data();
    void everyBoxChoiceAsAScreenReaderMakesIt();
    void highlightInTheOpenListIsNoChoice();
    void everyRadioChoiceAsAScreenReaderMakesIt();

private:
    // Expands the tree down to path and waits until the folders below path are listed.
    void openTreeAt(const QString& path, int childFolders);

    std::unique_ptr<QTemporaryDir> dir_;
    // Declared before form_, which is made with it, so it is still there when the window is
    // destroyed.
    Recorded recorded_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<TForm2> dialog_;
    std::unique_ptr<TAboutBox> about_;
};

// QtTest calls this once, before the first init(). A widget without an icon of its own reports the
// application's icon, so it has to be set before the windows are asked for theirs.
void TestAccessibility::initTestCase() {
    // As the program's main() does.
    QApplication::setWindowIcon(programIcon());
}

void TestAccessibility::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    recorded_ = {};
    form_ = makeMainWindow(recorded_);
    // The dialog is built on a reference to the main window, so the main window comes first here
    // and goes later in cleanup().
    dialog_ = std::make_unique<TForm2>(*form_);
    about_ = std::make_unique<TAboutBox>();
    // The main window gets bare pointers; dialog_ and about_ keep the ownership.
    form_->setFolderDialog(dialog_.get());
    form_->setAboutBox(about_.get());
}

// The order matters: the main window first lets go of the two bare pointers, then the dialog is
// destroyed before the window it refers to, and the folder is removed when no window is left that
// could still be reading it.
void TestAccessibility::cleanup() {
    form_->setFolderDialog(nullptr);
    form_->setAboutBox(nullptr);
    about_.reset();
    dialog_.reset();
    form_.reset();
    dir_.reset();
}

// The control column holds the object name that findChild() looks up, so renaming a widget in its
// form breaks its row here even when the spoken name is unchanged.
void TestAccessibility::namedControls_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("results grid") << "Form1"
                                  << "StringGrid1"
                                  << "Найденные файлы";
    QTest::newRow("progress bar") << "Form1"
                                  << "ProgressBar1"
                                  << "Ход сортировки";
    QTest::newRow("search folder") << "Form1"
                                   << "Edit2"
                                   << "Папка поиска";
    QTest::newRow("destination folder") << "Form1"
                                        << "Edit1"
                                        << "Папка назначения";
    QTest::newRow("clear") << "Form1"
                           << "clear"
                           << "Очистить список";
    QTest::newRow("folder tree") << "Form2"
                                 << "FolderView"
                                 << "Папки";
    QTest::newRow("About box picture") << "AboutBox"
                                       << "ProgramIcon"
                                       << "Значок программы";
}

void TestAccessibility::namedControls() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    // Any key other than "Form1" and "Form2" means the About box, so a misspelt key in a row looks
    // for its control there and fails at the QVERIFY below.
    QWidget* top = window == "Form1"   ? static_cast<QWidget*>(form_.get())
                   : window == "Form2" ? static_cast<QWidget*>(dialog_.get())
                                       : static_cast<QWidget*>(about_.get());
    auto* widget = top->findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(spokenName(widget), name);
}

void TestAccessibility::everyReachableControlHasItsOwnRussianName_data() {
    QTest::addColumn<QString>("window");
    // The page of the main window to show. The other windows have no use for it and their rows
    // pass 0.
    QTest::addColumn<int>("tab");
    QTest::newRow("search tab") << "Form1" << 0;
    QTest::newRow("sort tab") << "Form1" << 1;
    QTest::newRow("folder dialog") << "Form2" << 0;
    QTest::newRow("About box") << "AboutBox" << 0;
}

void TestAccessibility::everyReachableControlHasItsOwnRussianName() {
    QFETCH(QString, window);
    QFETCH(int, tab);
    QWidget* top = window == "Form1"   ? static_cast<QWidget*>(form_.get())
                   : window == "Form2" ? static_cast<QWidget*>(dialog_.get())
                                       : static_cast<QWidget*>(about_.get());
    // Set before the controls are gathered, because reachableControls() takes only those on the
    // current page; the two pages of the main window are therefore two rows, each with its own set
    // of names.
    form_->PageControl1->setCurrentIndex(tab);
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));

    QMap<QString, QString> owners; // name -> control
    const QList<QWidget*> controls = reachableControls(top);
    // Without this an empty list would pass the test with nothing looked at.
    QVERIFY(!controls.isEmpty());
    for (QWidget* control : controls) {
        QString name = spokenName(control);
        // On Linux an editable box's name is its text; a reader says the label that names it.
        if (auto* box = qobject_cast<QComboBox*>(control)) {
            const auto labels =
                QAccessible::queryAccessibleInterface(box)->relations(QAccessible::Label);
            // The box's own text must not count as its name. Cleared here, the name stays empty
            // unless a QLabel is related to the box, and then the check for an empty name fails
            // with the box's object name.
            name.clear();
            for (const auto& label : labels) {
                if (qobject_cast<QLabel*>(label.first->object()) != nullptr) {
                    name = label.first->text(QAccessible::Name);
                }
            }
        }
        const QString who = control->objectName();
        // Trimmed, so a name of blanks counts as no name.
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(who));
        // "OK" is the one caption every desktop leaves in Latin letters.
        QVERIFY2(hasCyrillic(name) || name == QStringLiteral("OK"), qPrintable(who + ": " + name));
        // Names must be unique within one window and page, as a listener has nothing else to tell
        // two controls apart by. The map remembers who had the name first, so the message gives
        // both controls.
        QVERIFY2(!owners.contains(name),
                 qPrintable(who + " and " + owners.value(name) + " are both called " + name));
        owners.insert(name, who);
    }
}

// Opens the tree one level at a time. For "/tmp/x" it waits for "/tmp" and expands its parent,
// then waits for "/tmp/x" and expands "/tmp", and at last expands "/tmp/x" itself. The path must
// be absolute, and childFolders must be the exact number of folders in it, or the last wait runs
// out.
void TestAccessibility::openTreeAt(const QString& path, int childFolders) {
    QTreeView* tree = dialog_->FolderView;
    dialog_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    // Folders load in the background: each level is looked up afresh until it is there.
    QString walked;
    for (const QString& name : path.split('/', Qt::SkipEmptyParts)) {
        walked += '/' + name;
        // The index is asked for again at each use and not stored, since rows arriving from the
        // background can make an earlier QModelIndex stale.
        QTRY_VERIFY(dialog_->folderIndex(walked).isValid());
        tree->expand(dialog_->folderIndex(walked).parent());
    }
    tree->expand(dialog_->folderIndex(path));
    QTRY_COMPARE(tree->model()->rowCount(dialog_->folderIndex(path)), childFolders);
    // A tree view puts off its layout after rows arrive or expand. Done now, the rows the
    // accessible table counts and those indexBelow() steps through are the current ones.
    tree->doItemsLayout();
}

void TestAccessibility::folderTreeIsOneColumnOfNames() {
    for (const char* name : {"альфа", "beta", "tmp"}) {
        QVERIFY(QDir(dir_->path()).mkdir(QString::fromUtf8(name)));
    }
    // The 3 is the number of folders just made in the empty temporary folder.
    openTreeAt(dir_->path(), 3);
    QTreeView* tree = dialog_->FolderView;

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(tree);
    QVERIFY(iface);
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->columnCount(), 1);
    QCOMPARE(tree->model()->columnCount(), 1);
    QCOMPARE(tree->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Папка"));
    // The three new folders are rows, and so is at least one folder above them, hence more than 3.
    QVERIFY(table->rowCount() > 3);
    // Every child is a row's name: nothing in English from hidden columns.
    for (int child = 0; child < iface->childCount(); ++child) {
        QAccessibleInterface* cell = iface->child(child);
        QVERIFY(cell);
        const QString text = cell->text(QAccessible::Name);
        // These are the titles Qt's QFileSystemModel gives its columns beside the name; "Kind" is
        // its word for "Type" on macOS.
        for (const char* hidden : {"Size", "Type", "Date Modified", "Kind"}) {
            QVERIFY2(text != QLatin1String(hidden), qPrintable(text));
        }
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        QAccessibleInterface* cell = table->cellAt(row, 0);
        QVERIFY(cell);
        // The way back must agree with the way in: a cell fetched for row 5 has to say it is in
        // row 5, or a reader announces the wrong position.
        QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
        QCOMPARE(cell->tableCellInterface()->columnIndex(), 0);
    }
}

void TestAccessibility::actionOnAFolderRowSelectsThatRow() {
    for (const char* name : {"альфа", "beta", "tmp"}) {
        QVERIFY(QDir(dir_->path()).mkdir(QString::fromUtf8(name)));
    }
    openTreeAt(dir_->path(), 3);
    QTreeView* tree = dialog_->FolderView;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(tree);
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);

    // Mismatches are gathered over all rows and reported together after the loop, so one run shows
    // whether a single row is off or all are shifted.
    QStringList wrong;
    for (int row = 0; row < table->rowCount(); ++row) {
        QAccessibleInterface* cell = table->cellAt(row, 0);
        QVERIFY(cell);
        const QString name = cell->text(QAccessible::Name);
        // The folder of that row, as the eye sees it.
        QModelIndex seen = tree->model()->index(0, 0);
        // indexBelow() goes to the next row on the screen, into expanded folders too. Row 0 takes
        // no step and row 2 takes two, so the count matches the accessible table's row numbers
        // whatever the depth of the folder.
        for (int step = 0; step < row; ++step) {
            seen = tree->indexBelow(seen);
        }
        // Ties the two views together: only if the cell and the visible row carry the same name
        // does the comparison of paths below mean anything.
        QCOMPARE(name, seen.data().toString());
        const QString expected = dialog_->folderPath(seen);

        // The cell's own action (a screen reader's "activate" on the row).
        tree->clearSelection();
        QAccessibleActionInterface* action = cell->actionInterface();
        QVERIFY(action);
        QVERIFY(action->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        action->doAction(QAccessibleActionInterface::toggleAction());
        if (dialog_->selectedPath() != expected) {
            wrong << QStringLiteral("action on %1: %2").arg(name, dialog_->selectedPath());
        }

        // The table's selection of that row.
        tree->clearSelection();
        // The second way to the same result, again from an empty selection, so that the action
        // above cannot have done its work for it.
        table->selectRow(row);
        if (dialog_->selectedPath() != expected) {
            wrong << QStringLiteral("selectRow on %1: %2").arg(name, dialog_->selectedPath());
        }
        QVERIFY(table->isRowSelected(row));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    // The label and the edit follow a selection made this way, as after a click.
    table->selectRow(table->rowCount() - 1);
    QCOMPARE(dialog_->Label1->text().isEmpty(), false);
}

void TestAccessibility::pressReturnsAtOnceAndASecondPressBeforeTheStartIsVoid() {
    QVERIFY(QDir(dir_->path()).mkdir("tree"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(createFile(bytes(dir_->path()) + "/tree/f" + std::to_string(i) + ".txt", "x"));
    }
    form_->Edit2->setText(dir_->path() + "/tree");

    // One press: count what one search does to the grid.
    QSignalSpy resets(form_->StringGrid1->model(), &QAbstractItemModel::modelReset);
    // click() must return before the search begins: the label still has no number and the button
    // is still enabled. The label gets its count only when the event loop runs, inside the QTRY
    // below.
    form_->FindBut->click();
    QCOMPARE(form_->Label2->text(), QStringLiteral("В списке:")); // not started yet
    QVERIFY(form_->FindBut->isEnabled());
    QTRY_COMPARE(form_->Label2->text(), QStringLiteral("В списке: 3"));
    const qsizetype oneSearch = resets.size();
    QVERIFY(oneSearch > 0);

    // Two presses before the search starts: one search.
    resets.clear();
    form_->FindBut->click();
    form_->FindBut->click();
    // Delivers only MetaCall events, the kind in which queued calls arrive, so the search starts
    // here without a timed wait. The second pass picks up a call that is still queued after the
    // first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // A second search would add resets of its own and the number would be above that of one
    // search.
    QCOMPARE(resets.size(), oneSearch);
    // The results have one row more than there are files: three files, four rows.
    QCOMPARE(form_->results().rowCount(), 4);
}

void TestAccessibility::everyWindowShowsTheProgramIcon() {
    for (QWidget* window :
         {static_cast<QWidget*>(form_.get()), static_cast<QWidget*>(dialog_.get()),
          static_cast<QWidget*>(about_.get())}) {
        QVERIFY2(!window->windowIcon().isNull(), qPrintable(window->objectName()));
        // A size of 32 by 32 must really be in the icon, not just be reachable by scaling another
        // one.
        QCOMPARE(window->windowIcon().availableSizes().contains(QSize(32, 32)), true);
    }
}

void TestAccessibility::everyBoxChoiceAsAScreenReaderMakesIt_data() {
    QTest::addColumn<QString>("way");
    // The words in this column choose the branch in the test; "click" has no test of its own there
    // and is the final else.
    QTest::newRow("the list's selection") << "select";
    QTest::newRow("the item's action") << "action";
    QTest::newRow("keys on the focused box") << "keys";
    QTest::newRow("a click on the list opened by the box's action") << "click";
}

// Every item of every combo box of the main window, picked the way a screen reader's user
// picks it, becomes the window's choice, and the list is closed after it.
void TestAccessibility::everyBoxChoiceAsAScreenReaderMakesIt() {
    QFETCH(QString, way);
    const QList<QComboBox*> boxes = form_->findChildren<QComboBox*>();
    // Guards against a search that finds no boxes, with which the loops would pass without
    // choosing anything.
    QVERIFY(boxes.size() >= 2);
    for (QComboBox* box : boxes) {
        for (int tab = 0; tab < form_->PageControl1->count(); ++tab) {
            // The boxes come from all pages at once, so the page that holds this one is brought to
            // the front; a box on a hidden page could take neither focus nor a click.
            if (form_->PageControl1->widget(tab)->isAncestorOf(box)) {
                form_->PageControl1->setCurrentIndex(tab);
            }
        }
        QVERIFY2(box->isVisible(), qPrintable(box->objectName()));
        // Each item from the one before it, the last back to the first.
        for (int step = 1; step <= box->count(); ++step) {
            // With three items the rows are 1, 2, 0. For a box that starts at its first item each
            // pick is thus a real change, and the first item is tested as well.
            const int row = step % box->count();
            const QString expected = box->itemText(row);
            if (way == "select") {
                QAccessibleInterface* list = listOf(box);
                QVERIFY(list && list->tableInterface());
                // selectRow() must also report success itself, apart from the change of the choice
                // checked below.
                QVERIFY(list->tableInterface()->selectRow(row));
            } else if (way == "action") {
                QAccessibleInterface* item = itemOf(box, row);
                QVERIFY(item && item->actionInterface());
                const QStringList actions = item->actionInterface()->actionNames();
                QVERIFY2(!actions.isEmpty(), qPrintable(box->objectName()));
                item->actionInterface()->doAction(actions.first());
            } else if (way == "keys") {
                box->setFocus();
                QTRY_VERIFY(box->hasFocus());
                // The number of presses is limited by the number of items, so a box that ignores
                // the keys fails at the comparison below instead of looping forever. From row 2
                // back to row 0 it takes two presses of Up.
                for (int press = 0; press < box->count() && box->currentIndex() != row; ++press) {
                    QTest::keyClick(box, box->currentIndex() < row ? Qt::Key_Down : Qt::Key_Up);
                }
            } else {
                QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(box);
                QVERIFY(combo->actionInterface());
                combo->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
                QTRY_VERIFY(box->view()->isVisible());
                QWidget* viewport = box->view()->viewport();
                // An item outside the visible part of a long list has its rectangle outside the
                // viewport too, and a click there would miss it.
                box->view()->scrollTo(box->model()->index(row, 0));
                // Cut to the viewport, so that the centre of a row wider than the list, or partly
                // hidden, is still a point that can be clicked.
                const QPoint at = box->view()
                                      ->visualRect(box->model()->index(row, 0))
                                      .intersected(viewport->rect())
                                      .center();
                // The move comes first, as with a real mouse: it makes the item under the pointer
                // the current one in the open list, and the click then takes it.
                QTest::mouseMove(viewport, at);
                QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            }
            QTRY_COMPARE(choiceOf(box), expected);
            // For the ways that never open the list this shows that they did not open it by the
            // way.
            QTRY_VERIFY(!box->view()->isVisible());
        }
    }
}

// Moving over the open list, as the mouse or a reader's review does, picks nothing: the choice
// is what it was until an item is taken.
void TestAccessibility::highlightInTheOpenListIsNoChoice() {
    // The box is on the second page, which has to be current for its list to open.
    form_->PageControl1->setCurrentIndex(1);
    QComboBox* box = control<QComboBox>(form_.get(), "LayoutBox");
    const QString before = choiceOf(box);
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QWidget* viewport = box->view()->viewport();
    for (int row = 0; row < box->count(); ++row) {
        const QRect item = box->view()->visualRect(box->model()->index(row, 0));
        // Each round highlights in two ways, by the pointer and by the Down key. Events are then
        // processed before the comparison, so that a choice made late would be seen too.
        QTest::mouseMove(viewport, item.intersected(viewport->rect()).center());
        QTest::keyClick(box->view(), Qt::Key_Down);
        QCoreApplication::processEvents();
        QCOMPARE(choiceOf(box), before);
    }
    // Escape closes the list without taking the item highlighted last, so the choice is compared
    // once more after closing.
    QTest::keyClick(box->view(), Qt::Key_Escape);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(choiceOf(box), before);
}

// Every item of every radio group, pressed through its own action, is the group's choice.
void TestAccessibility::everyRadioChoiceAsAScreenReaderMakesIt() {
    const QList<RadioGroup*> groups = form_->findChildren<RadioGroup*>();
    QVERIFY(groups.size() >= 2);
    for (RadioGroup* group : groups) {
        // The same round as for the boxes: rows 1, 2, 0 in a group of three. No page is switched
        // here, because the action goes to the button's interface and needs neither the pointer
        // nor the focus.
        for (int step = 1; step <= group->count(); ++step) {
            const int row = step % group->count();
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(group->item(row));
            QVERIFY(item && item->actionInterface());
            const QStringList actions = item->actionInterface()->actionNames();
            QVERIFY2(!actions.isEmpty(), qPrintable(group->objectName()));
            item->actionInterface()->doAction(actions.first());
            QTRY_COMPARE(choiceOf(group), group->item(row)->text());
            // The group's choice and the state a reader announces are separate answers, so both
            // are checked.
            QVERIFY2(item->state().checked, qPrintable(group->item(row)->text()));
        }
    }
}

// Makes the QApplication and runs the slots. The .moc file is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
