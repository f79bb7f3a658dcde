// SPDX-License-Identifier: GPL-3.0-or-later
// The main window from the keyboard alone: Tab out of the grid, Enter to search, Alt and a
// letter for every button, box and radio item, Ctrl+Q to quit.
#include "tests/support/gui_test.h"

#include "forms/radio_group.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace brelk;
using namespace brelk::testing;

// Sends key events to the real window and checks what they set off: a focus change, a search, a
// ticked box or the closing of the window. Before each test a small tree of three files is made
// and the window is made active, since focus and shortcuts depend on it. The search tests count
// rows against those three files, so a file added to init() changes their expected numbers. The
// Alt tests find their target by object name and judge it by its kind: buttons must become
// checked, other controls must get the focus.
class TestKeyboard : public GuiTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tabLeavesTheGrid();
    void enterSearches_data();
    void enterSearches();
    void altLetterPresses_data();
    void altLetterPresses();
    void ctrlQQuits();

private:
    std::unique_ptr<TestTree> dir_;
};

void TestKeyboard::init() {
    dir_ = std::make_unique<TestTree>();
    QVERIFY(dir_->isValid());
    // One .txt and two .jpg, one of them in a subfolder: the row counts in enterSearches_data()
    // come from these.
    QVERIFY(dir_->file("a.txt", "a"));
    QVERIFY(dir_->file("b.jpg", "b"));
    QVERIFY(dir_->file("c/d.jpg", "d"));
    GuiTest::init();
    form_->activateWindow();
    // hasFocus() is true only in the active window, so the tests wait for it here.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestKeyboard::cleanup() {
    GuiTest::cleanup();
    dir_.reset();
}

void TestKeyboard::tabLeavesTheGrid() {
    searchAll(*form_, dir_->root());
    // With three rows there are further cells that Tab could move to, so staying in the grid would
    // show.
    QCOMPARE(control<QTableView>("StringGrid1")->model()->rowCount(), 3);
    control<QTableView>("StringGrid1")->setFocus();
    control<QTableView>("StringGrid1")
        ->setCurrentIndex(control<QTableView>("StringGrid1")->model()->index(0, 0));
    QVERIFY(control<QTableView>("StringGrid1")->hasFocus());
    // By default a QTableView takes Tab to step from cell to cell; here it has to leave the
    // widget.
    QTest::keyClick(control<QTableView>("StringGrid1"), Qt::Key_Tab);
    QVERIFY(!control<QTableView>("StringGrid1")->hasFocus());
    // The cell stays where it was: Tab moved the focus, not the cursor.
    QCOMPARE(control<QTableView>("StringGrid1")->currentIndex().column(), 0);
    // The first Tab took the focus away, so it is put back before the other direction. Qt reports
    // Shift+Tab as Key_Backtab with the Shift modifier.
    control<QTableView>("StringGrid1")->setFocus();
    QTest::keyClick(control<QTableView>("StringGrid1"), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!control<QTableView>("StringGrid1")->hasFocus());
}

void TestKeyboard::enterSearches_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("rows");
    QTest::newRow("folder, Return") << "Edit2" << int(Qt::Key_Return) << "*.*" << 3;
    QTest::newRow("folder, keypad Enter") << "Edit2" << int(Qt::Key_Enter) << "*.jpg" << 2;
    QTest::newRow("pattern, Return") << "ComboBox1" << int(Qt::Key_Return) << "*.txt" << 1;
    // ";" joins patterns; the spaces around them don't count.
    QTest::newRow("patterns, Return") << "ComboBox1" << int(Qt::Key_Return) << "*.TXT; d.*" << 2;
}

void TestKeyboard::enterSearches() {
    QFETCH(QString, edit);
    QFETCH(int, key);
    QFETCH(QString, pattern);
    QFETCH(int, rows);
    control<QLineEdit>("Edit2")->setText(dir_->rootText());
    control<QComboBox>("ComboBox1")->setEditText(pattern);
    // Keys typed into an editable combo box go to its inner line edit, so that is the target.
    QWidget* target = edit == "Edit2" ? static_cast<QWidget*>(control<QLineEdit>("Edit2"))
                                      : control<QComboBox>("ComboBox1")->lineEdit();
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    // Runs the calls queued on FindBut right now, so that the rows can be counted on the next line
    // without waiting for the event loop.
    QCoreApplication::sendPostedEvents(control<QPushButton>("FindBut"), QEvent::MetaCall);
    QCOMPARE(control<QTableView>("StringGrid1")->model()->rowCount(), rows);
    QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("В списке: %1").arg(rows));
    // The pattern must stay as typed, with its case and the space after ";".
    QCOMPARE(control<QComboBox>("ComboBox1")->currentText(), pattern);
}

// "control" is a path of object names split at "/", "letter" the code of the capital. Radio items
// count from 0, so "item2" is the third.
void TestKeyboard::altLetterPresses_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("letter");
    QTest::newRow("Добавлять") << 0 << "AddBox1" << 0x0414;                         // Д
    QTest::newRow("Тип файла") << 0 << "ComboBox1" << 0x0422;                       // Т
    QTest::newRow("Месяц") << 1 << "MonthChk" << 0x041C;                            // М
    QTest::newRow("Число") << 1 << "DayChk" << 0x0427;                              // Ч
    QTest::newRow("Расширению") << 1 << "RadioGroup1/item2" << 0x0420;              // Р
    QTest::newRow("Переместить") << 1 << "RadioGroup2/item1" << 0x041F;             // П
    QTest::newRow("Пропускать одинаковые") << 1 << "SkipIdenticalChk" << 0x041E;    // О
    QTest::newRow("Вид папок") << 1 << "LayoutBox" << 0x0410;                       // А
    QTest::newRow("Пропускать служебные файлы") << 1 << "SkipClutterChk" << 0x0424; // Ф
    QTest::newRow("Спутники со снимком") << 1 << "CompanionsChk" << 0x0423;         // У
}

void TestKeyboard::altLetterPresses() {
    QFETCH(int, tab);
    QFETCH(QString, control);
    QFETCH(int, letter);
    // "this->" is needed because the fetched string named control hides the member function. The
    // tab is switched first: a shortcut of a control on a hidden page does not fire.
    this->control<QTabWidget>("PageControl1")->setCurrentIndex(tab);
    QWidget* target = form_.get();
    // Every step searches below the widget found before, so an item is looked up inside its own
    // group. QVERIFY2 leaves the test on a null before the next step would use it.
    for (const QString& name : control.split('/')) {
        target = target->findChild<QWidget*>(name);
        QVERIFY2(target != nullptr, qPrintable(name));
    }
    // A Cyrillic letter has no ASCII key code: the event carries its text.
    QTest::sendKeyEvent(QTest::Click, form_.get(), Qt::Key(letter),
                        QString(QChar(letter)).toLower(), Qt::AltModifier);
    // A check box has to start unticked, and a radio item unselected, for this to prove the key
    // worked.
    if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        QTRY_VERIFY(button->isChecked()); // an animated click, as by the mouse
    } else {
        // In an editable combo box the focus lands on the inner line edit, so a focused descendant
        // counts too.
        QVERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
    }
}

void TestKeyboard::ctrlQQuits() {
    bool closing = false;
    connect(form_.get(), &TForm1::closing, this, [&] { closing = true; });
    QCOMPARE(control<QAction>("N2")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The key goes to the grid, not to the menu: the shortcut has to work from wherever the focus
    // is.
    QTest::keyClick(control<QTableView>("StringGrid1"), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(closing);
    QVERIFY(!form_->isVisible());
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
