// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as it starts, its idle state, its grid and its menu.
#include "tests/support/gui_test.h"

#include "forms/radio_group.h"
#include "forms/results_grid.h"
#include "platform/desktop/locale_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace brelk;
using namespace brelk::testing;

// Checks the main window against its fixed design: captions, positions, fonts, grid set-up, menu
// and start state, and what a reset restores or leaves. The table-driven tests find widgets by
// object name, so renaming one breaks its row. A second group of tests is about dates: the two
// date columns must hold the widest date of a locale, first by measuring and comparing pixels,
// then over every locale Qt knows, then in a window built under another default locale. Grid tests
// fill the results list directly and call syncView() instead of running a search. The last tests
// cover closing, the elapsed time and an error thrown in a handler.
class TestMainWindow : public GuiTest {
    Q_OBJECT
private slots:
    void startsIdle();
    void controlTexts_data();
    void controlTexts();
    void enabledAtStart_data();
    void enabledAtStart();
    void geometry_data();
    void geometry();
    void groupCaptionsBoldControlsRegular();
    void gridPresentation();
    void resetRestoresColumnWidths();
    void resetLeavesEditsAlone();
    void typedPatternIsNotAddedToTheList();
    void datesShowWholeInTheirCells();
    void dateColumnsFitEveryLocale();
    void dateColumnsOfAWindowInAWideLocale_data();
    void dateColumnsOfAWindowInAWideLocale();
    void menu();
    void exitClosesTheWindow();
    void elapsedTimeText();
    void errorInHandlerIsShownAndLoopGoesOn();

private:
};

void TestMainWindow::startsIdle() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Brelk 1.0"));
    QCOMPARE(control<QTabWidget>("PageControl1")->currentIndex(), 0);
    // The list counts its header as row 0 while the view's model leaves it out, so 2 rows here are
    // 1 row there. An idle list keeps one blank data row, which the loop below reads as row 1.
    QCOMPARE(form_->results().rowCount(), 2);
    QCOMPARE(control<QTableView>("StringGrid1")->model()->rowCount(), 1);
    for (int column = 0; column < 5; ++column) {
        QVERIFY(form_->results().cell(column, 1).empty());
    }
    QCOMPARE(control<QProgressBar>("ProgressBar1")->value(), 0);
    QCOMPARE(control<QLabel>("StaticText1")->text(), QStringLiteral("Dir"));
    // The sort's target starts as a folder below the user's home, with its trailing slash.
    QCOMPARE(control<QLineEdit>("Edit1")->text(), QDir::homePath() + QStringLiteral("/Sort/"));
}

// "name" is the widget's object name and also the row's name, so a failure points at the control.
// "text" is the caption as the user sees it, without the mark of its Alt letter.
void TestMainWindow::controlTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("GroupBox3") << "GroupBox3"
                               << "Папка:";
    QTest::newRow("Select1") << "Select1"
                             << "Выбрать";
    QTest::newRow("Edit2") << "Edit2"
                           << "НЕ ВЫБРАНА";
    QTest::newRow("GroupBox1") << "GroupBox1"
                               << "Параметры поиска:";
    QTest::newRow("Label1") << "Label1"
                            << "Тип файла:";
    QTest::newRow("ComboBox1") << "ComboBox1"
                               << "*.*";
    QTest::newRow("FindBut") << "FindBut"
                             << "Поиск";
    QTest::newRow("cancel1") << "cancel1"
                             << "Отмена";
    QTest::newRow("AddBox1") << "AddBox1"
                             << "Добавлять";
    QTest::newRow("clear") << "clear"
                           << "clear";
    QTest::newRow("GroupBox6") << "GroupBox6"
                               << "Статус:";
    QTest::newRow("StatusText1") << "StatusText1"
                                 << "Статус поиска";
    QTest::newRow("Label2") << "Label2"
                            << "В списке:";
    QTest::newRow("Label6") << "Label6"
                            << "Затрачено времени:";
    QTest::newRow("GroupBox2") << "GroupBox2"
                               << "Результаты:";
    QTest::newRow("GroupBox4") << "GroupBox4"
                               << "Папка:";
    QTest::newRow("Select2") << "Select2"
                             << "Выбрать";
    QTest::newRow("MonthChk") << "MonthChk"
                              << "Месяц";
    QTest::newRow("DayChk") << "DayChk"
                            << "Число";
    QTest::newRow("RadioGroup1") << "RadioGroup1"
                                 << "Сортировать по:";
    QTest::newRow("RadioGroup2") << "RadioGroup2"
                                 << "Файлы";
    QTest::newRow("GroupBox5") << "GroupBox5"
                               << "Состояние:";
    // The leading space belongs to the expected caption.
    QTest::newRow("Label4") << "Label4"
                            << " Статус сортировки";
    QTest::newRow("SortBut") << "SortBut"
                             << "Сортировать";
    QTest::newRow("Cancel2") << "Cancel2"
                             << "Отмена";
}

// One test for all kinds of widget: the chain of casts picks the property that holds the visible
// text. QAbstractButton covers push buttons, tool buttons and check boxes alike. A widget that
// fits no cast leaves the text empty, and the comparison then fails.
void TestMainWindow::controlTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget* widget = form_->findChild<QWidget*>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        shown = label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        shown = button->text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        shown = edit->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        shown = combo->currentText();
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        shown = group->title();
    }
    QCOMPARE(shownCaption(shown), text);
}

// At the start there is nothing to cancel and nothing listed to sort, so those three buttons are
// off.
void TestMainWindow::enabledAtStart_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("FindBut") << "FindBut" << true;
    QTest::newRow("cancel1") << "cancel1" << false;
    QTest::newRow("SortBut") << "SortBut" << false;
    QTest::newRow("Cancel2") << "Cancel2" << false;
    QTest::newRow("clear") << "clear" << true;
    QTest::newRow("Select1") << "Select1" << true;
    QTest::newRow("Select2") << "Select2" << true;
}

void TestMainWindow::enabledAtStart() {
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    QWidget* widget = form_->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    // isEnabled() is also false when a parent is disabled, so a true row vouches for the groups
    // around the button as well.
    QCOMPARE(widget->isEnabled(), enabled);
}

// Rectangles are x, y, width and height inside the parent, not the window. That is why Edit1 and
// Edit2 have the same one: they sit in different groups. As an example of the spacing, GroupBox1
// ends at 401 and GroupBox6 starts at 405, which leaves a gap of 4 pixels.
void TestMainWindow::geometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("Select1") << "Select1" << QRect(8, 17, 65, 25);
    QTest::newRow("Edit2") << "Edit2" << QRect(80, 19, 537, 21);
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(12, 32, 89, 21);
    QTest::newRow("FindBut") << "FindBut" << QRect(116, 30, 65, 25);
    QTest::newRow("cancel1") << "cancel1" << QRect(188, 30, 65, 25);
    QTest::newRow("AddBox1") << "AddBox1" << QRect(288, 34, 81, 17);
    QTest::newRow("clear") << "clear" << QRect(366, 9, 31, 15);
    QTest::newRow("GroupBox1") << "GroupBox1" << QRect(0, 3, 401, 69);
    QTest::newRow("GroupBox6") << "GroupBox6" << QRect(405, 3, 216, 69);
    QTest::newRow("StatusText1") << "StatusText1" << QRect(8, 17, 193, 17);
    QTest::newRow("Edit1") << "Edit1" << QRect(80, 19, 537, 21);
    QTest::newRow("MonthChk") << "MonthChk" << QRect(490, 55, 58, 17);
    QTest::newRow("DayChk") << "DayChk" << QRect(558, 55, 49, 17);
    QTest::newRow("SortBut") << "SortBut" << QRect(369, 220, 120, 33);
    QTest::newRow("Cancel2") << "Cancel2" << QRect(496, 220, 120, 33);
}

void TestMainWindow::geometry() {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QWidget* widget = form_->findChild<QWidget*>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), rect);
}

// A Qt widget takes from its parent the font attributes it does not set itself. The bold of a
// group caption would therefore spread to the controls inside, unless their own fonts say
// otherwise.
void TestMainWindow::groupCaptionsBoldControlsRegular() {
    QVERIFY(control<QGroupBox>("GroupBox1")->font().bold());
    QVERIFY(!control<QPushButton>("FindBut")->font().bold());
    QVERIFY(!control<QLineEdit>("Edit2")->font().bold());
    QVERIFY(control<QToolButton>("SortBut")->font().bold());
    QVERIFY(!control<QGroupBox>("GroupBox5")->font().bold());
    // Sizes are in pixels, as the fixed positions are; a size in points would change with the
    // screen's resolution.
    QCOMPARE(control<QPushButton>("FindBut")->font().pixelSize(), 11);
    QCOMPARE(control<QToolButton>("clear")->font().pixelSize(), 9);
    QCOMPARE(control<QProgressBar>("ProgressBar1")->height(), 13);
    QCOMPARE(control<QLabel>("StaticText1")->height(), 17);
    QCOMPARE(control<QGroupBox>("GroupBox3")->height(), 49);
    QCOMPARE(control<QGroupBox>("GroupBox2")->height(), 242);
    QCOMPARE(control<QGroupBox>("GroupBox4")->height(), 76);
}

// The grid is a read-only list: whole rows are selected, several at a time with Ctrl or Shift, and
// no cell can be edited.
void TestMainWindow::gridPresentation() {
    QTableView* grid = control<QTableView>("StringGrid1");
    QAbstractItemModel* model = grid->model();
    const QStringList header{"№", "Файл", "Создан", "Изменен", "Расш."};
    for (int column = 0; column < 5; ++column) {
        QCOMPARE(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                 header[column]);
    }
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 16);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Without a horizontal scroll bar the columns have to fit the width of the view, which
    // dateColumnsOfAWindowInAWideLocale() checks.
    QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(grid->showGrid());
    // The user may drag the columns; resetRestoresColumnWidths() covers the way back.
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
}

void TestMainWindow::resetRestoresColumnWidths() {
    // One column is made narrower and one wider, so the reset has to correct both directions.
    control<QTableView>("StringGrid1")->setColumnWidth(1, 120);
    control<QTableView>("StringGrid1")->setColumnWidth(4, 300);
    form_->ResetToIdle();
    // The widths add up to 40 + 405 + 58 + 58 + 35 = 596, the limit for the total in
    // dateColumnsOfAWindowInAWideLocale(). The two 58s are the design width of a date column, kept
    // where the locale's dates fit into it.
    const int widths[] = {40, 405, 58, 58, 35};
    for (int column = 0; column < 5; ++column) {
        QCOMPARE(control<QTableView>("StringGrid1")->columnWidth(column), widths[column]);
    }
}

// Every control gets a value unlike its start value, so a reset that went too far would show. Two
// things must change: the progress returns to 0 and the sort button is switched off.
void TestMainWindow::resetLeavesEditsAlone() {
    control<QLineEdit>("Edit1")->setText("/dst");
    control<QLineEdit>("Edit2")->setText("/src");
    control<QComboBox>("ComboBox1")->setEditText("*.png");
    control<QLabel>("StaticText1")->setText("  /src");
    control<QCheckBox>("MonthChk")->setChecked(true);
    control<RadioGroup>("RadioGroup2")->setItemIndex(1);
    // The maximum goes first because QProgressBar ignores a value outside its range.
    control<QProgressBar>("ProgressBar1")->setMaximum(7);
    control<QProgressBar>("ProgressBar1")->setValue(5);
    // Switched on by hand, so that the reset has something to switch off.
    control<QToolButton>("SortBut")->setEnabled(true);
    form_->ResetToIdle();
    QCOMPARE(control<QLineEdit>("Edit1")->text(), "/dst");
    QCOMPARE(control<QLineEdit>("Edit2")->text(), "/src");
    QCOMPARE(control<QComboBox>("ComboBox1")->currentText(), "*.png");
    QCOMPARE(control<QLabel>("StaticText1")->text(), "  /src");
    QVERIFY(control<QCheckBox>("MonthChk")->isChecked());
    QCOMPARE(control<RadioGroup>("RadioGroup2")->itemIndex(), 1);
    // The reset clears the position only; the range of 7 stays.
    QCOMPARE(control<QProgressBar>("ProgressBar1")->maximum(), 7);
    QCOMPARE(control<QProgressBar>("ProgressBar1")->value(), 0);
    QVERIFY(!control<QToolButton>("SortBut")->isEnabled());
}

void TestMainWindow::typedPatternIsNotAddedToTheList() {
    // Reads the items afresh at each call, once before the typing and once after it.
    const auto listed = [this] {
        QStringList texts;
        for (int i = 0; i < control<QComboBox>("ComboBox1")->count(); ++i) {
            texts << control<QComboBox>("ComboBox1")->itemText(i);
        }
        return texts;
    };
    const QStringList items = listed();
    form_->activateWindow();
    control<QComboBox>("ComboBox1")->setFocus();
    // With the old text selected, the typed pattern replaces it instead of being added to it.
    control<QComboBox>("ComboBox1")->lineEdit()->selectAll();
    QTest::keyClicks(control<QComboBox>("ComboBox1")->lineEdit(), "*.psd");
    // By default an editable QComboBox appends the typed text to its list on Return. Here the text
    // must stay in the field while the list remains the same.
    QTest::keyClick(control<QComboBox>("ComboBox1")->lineEdit(), Qt::Key_Return);
    QCOMPARE(control<QComboBox>("ComboBox1")->currentText(), "*.psd");
    QCOMPARE(listed(), items);
}

// Tests the same thing twice: the text is measured against the column width, then the drawn cell
// is compared pixel by pixel with text painted by hand. The measuring tells by how much a date is
// too wide, the pixels show that the view really did not shorten it.
void TestMainWindow::datesShowWholeInTheirCells() {
    // The widest date of a year, digits as wide as they come in this font.
    const QString date = "28.12.2026";
    QTableView* grid = control<QTableView>("StringGrid1");
    ResultsList& list = form_->results();
    // The header, row 1 with the dates and row 2 left empty. In the view these are model rows 0
    // and 1; the empty one serves as the background for the expected picture.
    list.setRowCount(3);
    list.setCell(ResultsList::Created, 1, date.toStdString());
    list.setCell(ResultsList::Modified, 1, date.toStdString());
    list.emptyRow(2);
    form_->syncView();
    // A selected or current cell is drawn with a highlight or a frame, and then the two pictures
    // could not match.
    grid->clearSelection();
    grid->setCurrentIndex({});
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));

    const QFontMetrics metrics(grid->font());
    for (const int column : {int(ResultsList::Created), int(ResultsList::Modified)}) {
        // Drawn a couple of pixels in, the whole text inside the cell (its grid line aside).
        QVERIFY2(metrics.horizontalAdvance(date) <= grid->columnWidth(column) - kGridTextInset - 1,
                 qPrintable(QString::number(metrics.horizontalAdvance(date))));
        // The cell shows the text as written, not "28.12.2…": the same pixels as the text drawn
        // by hand into an empty cell of the column.
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        const QImage shown = grid->viewport()->grab(cell).toImage();
        // Starting from a real empty cell of the same column gives the expected picture the same
        // size, background and grid line as the shown one.
        QImage expected =
            grid->viewport()->grab(grid->visualRect(grid->model()->index(1, column))).toImage();
        QPainter painter(&expected);
        // A painter on an image does not know the grid's font or colours, so both are set by hand.
        painter.setFont(grid->font());
        painter.setPen(grid->palette().color(QPalette::Active, QPalette::Text));
        // The image begins at 0, 0 whatever the cell's place in the grid, so only the inset is
        // added on the left.
        painter.drawText(QRect(kGridTextInset, 0, cell.width() - kGridTextInset, cell.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, date);
        // Painting is finished before the image is compared.
        painter.end();
        QCOMPARE(shown, expected);
    }
}

// Goes through all locales known to Qt without opening a window for each: the date settings are
// taken from the locale, the column width is computed from them, and sample dates are measured
// against it.
void TestMainWindow::dateColumnsFitEveryLocale() {
    const QFontMetrics metrics(control<QTableView>("StringGrid1")->font());
    // Collects the dates that do not fit instead of stopping at the first, so one run shows all
    // the locales concerned.
    QStringList cut;
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                          QLocale::AnyTerritory)) {
        const DateSettings settings = dateSettingsOf(locale);
        // 58 is the design width and the lower limit: the result may be wider, never narrower.
        const int width = dateColumnWidth(metrics, settings, 58);
        QVERIFY(width >= 58);
        for (int month = 1; month <= 12; ++month) {
            // A one-digit and a two-digit day in each of the 12 months make 24 texts per locale.
            // All months are needed because some formats spell them out, and names differ in
            // width.
            for (const int day : {8, 28}) {
                const QString text =
                    QString::fromStdString(formatDate(CivilDate{2026, month, day}, settings));
                // The same limit as in datesShowWholeInTheirCells(): a column of 58 leaves 57
                // minus the inset for the text.
                if (metrics.horizontalAdvance(text) > width - kGridTextInset - 1) {
                    cut << locale.name() + ": " + text;
                }
            }
        }
        // Every short format has its four-digit year.
        const QString text = QString::fromStdString(formatDate(CivilDate{2026, 12, 28}, settings));
        QVERIFY2(text.contains("2026"), qPrintable(locale.name() + ": " + text));
    }
    // The message is cut to the first 20 entries to keep it readable.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.mid(0, 20).join('\n')));
    // Where the design width holds them, the columns keep it.
    QCOMPARE(dateColumnWidth(metrics, dateSettingsOf(QLocale(QLocale::Russian)), 58), 58);
}

void TestMainWindow::dateColumnsOfAWindowInAWideLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("ru_RU") << "ru_RU";
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("bg_BG") << "bg_BG"; // "28.12.2026 г."
    QTest::newRow("hu_HU") << "hu_HU"; // "2026. 12. 28."
}

// Builds a window of its own, because the fixture's one was made before the default locale
// changed.
void TestMainWindow::dateColumnsOfAWindowInAWideLocale() {
    QFETCH(QString, locale);
    // Must come before the constructor, so that the window is built with this locale in force.
    QLocale::setDefault(QLocale(locale));
    TForm1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView* grid = control<QTableView>(window, "StringGrid1");
    const QFontMetrics metrics(grid->font());
    // The expected text is formatted with the window's own settings, so the test follows what the
    // window took from the locale.
    const QString date =
        QString::fromStdString(formatDate(CivilDate{2026, 12, 28}, window.dateSettings()));
    for (const int column : {int(ResultsList::Created), int(ResultsList::Modified)}) {
        QVERIFY(grid->columnWidth(column) >= 58);
        QVERIFY2(metrics.horizontalAdvance(date) <= grid->columnWidth(column) - kGridTextInset - 1,
                 qPrintable(date));
    }
    // What the dates gain the paths give: the extension column stays in sight.
    int total = 0;
    for (int column = 0; column < ResultsList::kColumns; ++column) {
        total += grid->columnWidth(column);
    }
    // The sum may not pass the 596 of the design widths. If both date columns grew by 12, the file
    // column would have to shrink from 405 to 381.
    QVERIFY2(total <= 596, qPrintable(QString::number(total)));
    // The last column must begin at least 35 pixels, its design width, before the right edge of
    // the view.
    QVERIFY(grid->columnViewportPosition(ResultsList::Extension) + 35 <= grid->viewport()->width());
    // The default locale belongs to the whole process, so Russian is set again for the tests that
    // follow.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestMainWindow::menu() {
    QCOMPARE(control<QMenu>("N1")->title(), "Файл");
    QCOMPARE(control<QAction>("N2")->text(), "Выход");
    QCOMPARE(control<QAction>("N3")->text(), "О программе");
    QCOMPARE(form_->menuBar()->actions().size(), 2);
    // The program's own seven first, then the formats added later, the camera's last.
    const QStringList items{"*.*",        "*.jpg",  "*.gif", "*.bmp",  "*.txt", "*.rar",
                            "readme.txt", "*.jpeg", "*.png", "*.heic", "*.mp4", "*.mov"};
    // The one item more is the camera's entry. It comes after the twelve listed above, so its
    // index equals items.size().
    QCOMPARE(control<QComboBox>("ComboBox1")->count(), items.size() + 1);
    const QString camera =
        control<QComboBox>("ComboBox1")->itemText(static_cast<int>(items.size()));
    for (const char* format :
         {"*.cr2", "*.nef", "*.arw", "*.dng", "*.heic", "*.mov", "*.mp4", "*.xmp", "*.thm"}) {
        // Compares whole parts between semicolons, so a space after a ";" in the entry would make
        // the test fail. The missing format itself is the message.
        QVERIFY2(camera.split(';').contains(format), format);
    }
    // Checks the order as well as the texts.
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(control<QComboBox>("ComboBox1")->itemText(i), items[i]);
    }
    QCOMPARE(control<RadioGroup>("RadioGroup1")->itemIndex(), 0);
    QCOMPARE(shownCaption(control<RadioGroup>("RadioGroup1")->item(2)->text()), "Расширению");
    QCOMPARE(control<RadioGroup>("RadioGroup2")->itemIndex(), 0);
    QCOMPARE(shownCaption(control<RadioGroup>("RadioGroup2")->item(1)->text()), "Переместить");
}

void TestMainWindow::exitClosesTheWindow() {
    bool closing = false;
    connect(form_.get(), &TForm1::closing, this, [&] { closing = true; });
    // trigger() does what a click on the menu item does. The signal and the hidden window are
    // checked apart, since one could come without the other.
    control<QAction>("N2")->trigger();
    QVERIFY(closing);
    QVERIFY(!form_->isVisible());
}

void TestMainWindow::elapsedTimeText() {
    // The start is put 67250 ms into the past: 1 minute, 7 seconds and 250 ms, so "00:01:07:250".
    form_->ShowElapsedTime(std::chrono::steady_clock::now() - std::chrono::milliseconds(67250));
    const QString text = control<QLabel>("Label6")->text();
    QVERIFY2(text.startsWith("Затрачено времени: 00:01:07:"), qPrintable(text));
    // Some milliseconds pass before the label is written, so their digits are not compared. The
    // equal length shows that there are three of them.
    QCOMPARE(text.size(), QString("Затрачено времени: 00:01:07:250").size());
}

void TestMainWindow::errorInHandlerIsShownAndLoopGoesOn() {
    // guarded() has to catch the exception, or it would leave the test function. Its message must
    // arrive unchanged, and once, among the recorded errors.
    guarded([] { throw BrelkError("'' is not a valid date"); });
    QCOMPARE(recorded_.errors, QStringList{"'' is not a valid date"});
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
