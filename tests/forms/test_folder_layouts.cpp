// SPDX-License-Identifier: GPL-3.0-or-later
// "Вид папок" through the real window: where a sort puts files in each layout, and the example
// line the sort tab shows for the choices as they stand.
#include "tests/support/gui_test.h"

#include "core/destination_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QTest>

using namespace brelk;
using namespace brelk::testing;

namespace {

// Noon UTC, so that the local date in Europe/Berlin is the same day.
std::time_t noonOf(const QDate& date) {
    // Berlin is one or two hours ahead of UTC, so 24 October 2006 at 12:00 UTC is 14:00 there: far
    // from midnight both ways.
    return QDateTime(date, QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

// Drives the layout box of the sort tab and checks its two effects: the folder a sorted file lands
// in and the example line under the choices. A fresh tree of files is made for each test, and the
// window comes from the base fixture. The sort test goes the whole way: search, choices, sort,
// then read the copy back from disk. The example tests need no files sorted; they change the boxes
// and read the label at once. Layouts are chosen by index, so the order of the box's items matters
// here.
class TestFolderLayouts : public GuiTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultIsMonthNames();
    void sortPutsFilesByLayout_data();
    void sortPutsFilesByLayout();
    void exampleFollowsTheChoices_data();
    void exampleFollowsTheChoices();
    void exampleOfADayAloneSaysWhatItHolds();

private:
    std::unique_ptr<TestTree> dir_;
};

void TestFolderLayouts::init() {
    // The tree is made and checked before the base fixture, so a failed folder ends the test
    // early.
    dir_ = std::make_unique<TestTree>();
    QVERIFY(dir_->isValid());
    GuiTest::init();
}

void TestFolderLayouts::cleanup() {
    // The reverse of init(): the base fixture comes down while the tree is still there.
    GuiTest::cleanup();
    dir_.reset();
}

void TestFolderLayouts::defaultIsMonthNames() {
    QCOMPARE(control<QComboBox>("LayoutBox")->currentIndex(), 0);
    QCOMPARE(control<QComboBox>("LayoutBox")->currentText(), QStringLiteral("Названия месяцев"));
    // The four layouts, then "Свой шаблон…" (test_template_dialog.cpp).
    QCOMPARE(control<QComboBox>("LayoutBox")->count(), 5);
    // A screen reader names the box by its label.
    QCOMPARE(control<QLabel>("LayoutLabel")->buddy(), control<QComboBox>("LayoutBox"));
}

// "month" and "day" are the states of the two boxes, "folder" is the expected path below dst.
void TestFolderLayouts::sortPutsFilesByLayout_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("month");
    QTest::addColumn<bool>("day");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("folder");
    const QDate october(2006, 10, 24);
    const QDate march(2015, 3, 3);
    const QDate newYear(2020, 1, 1);
    QTest::newRow("names") << 0 << true << true << october << "2006/Октябрь/24";
    QTest::newRow("numbers") << 1 << true << true << october << "2006/10/24";
    QTest::newRow("numbers, month") << 1 << true << false << march << "2015/03";
    QTest::newRow("number and name") << 2 << true << true << october << "2006/10 Октябрь/24";
    QTest::newRow("number and name, month") << 2 << true << false << newYear << "2020/01 Январь";
    // Layout 3 joins the parts with hyphens into a single folder instead of nesting them.
    QTest::newRow("one level, day") << 3 << true << true << march << "2015-03-03";
    QTest::newRow("one level, month") << 3 << true << false << october << "2006-10";
    QTest::newRow("one level, year") << 3 << false << false << newYear << "2020";
    QTest::newRow("names, day alone") << 0 << false << true << october << "2006/24";
    // Here "03" is the day: the same path as "numbers, month" gets from the month of this date.
    QTest::newRow("numbers, day alone") << 1 << false << true << march << "2015/03";
}

void TestFolderLayouts::sortPutsFilesByLayout() {
    QFETCH(int, layout);
    QFETCH(bool, month);
    QFETCH(bool, day);
    QFETCH(QDate, date);
    QFETCH(QString, folder);
    QVERIFY(dir_->file("src/a.jpg", "A", noonOf(date)));
    // The search comes first, as the sort works on the list it fills; the choices are set in
    // between.
    searchAll(*form_, dir_->path("src"));
    control<QCheckBox>("MonthChk")->setChecked(month);
    control<QCheckBox>("DayChk")->setChecked(day);
    control<QComboBox>("LayoutBox")->setCurrentIndex(layout);
    sortInto(*form_, dir_->path("dst"));
    QVERIFY(recorded_.failures.isEmpty());
    QVERIFY(recorded_.errors.isEmpty());
    // Finding the content under the full path proves both the folder and the file name.
    // toStdString() gives UTF-8, which keeps "Октябрь" intact.
    QCOMPARE(dir_->read("dst/" + folder.toStdString() + "/a.jpg"), std::string("A"));
}

// The rows keep to paths that QDate's numeric format can spell, so month names are left to the
// sort test.
void TestFolderLayouts::exampleFollowsTheChoices_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("month");
    QTest::addColumn<bool>("day");
    QTest::addColumn<QString>("format"); // today's date in QDate's format
    QTest::newRow("names, year") << 0 << false << false << "yyyy";
    QTest::newRow("numbers") << 1 << true << true << "yyyy/MM/dd";
    QTest::newRow("numbers, month") << 1 << true << false << "yyyy/MM";
    QTest::newRow("one level") << 3 << true << true << "yyyy-MM-dd";
    QTest::newRow("one level, month") << 3 << true << false << "yyyy-MM";
}

void TestFolderLayouts::exampleFollowsTheChoices() {
    QFETCH(int, layout);
    QFETCH(bool, month);
    QFETCH(bool, day);
    QFETCH(QString, format);
    control<QCheckBox>("MonthChk")->setChecked(month);
    control<QCheckBox>("DayChk")->setChecked(day);
    control<QComboBox>("LayoutBox")->setCurrentIndex(layout);
    QCOMPARE(control<QLabel>("LayoutExample")->text(),
             QStringLiteral("Пример: ") + QDate::currentDate().toString(format));
}

// "Число" without "Месяц" makes "2015/03" of the 3rd of every month: the example says so, in
// every layout, and goes back to a plain path once the month is chosen too.
void TestFolderLayouts::exampleOfADayAloneSaysWhatItHolds() {
    const QDate today = QDate::currentDate();
    // The month box is left as the window starts it; the expected text holds only while it is off.
    control<QCheckBox>("DayChk")->setChecked(true);
    for (int layout = 0; layout < kFolderLayouts; ++layout) {
        control<QComboBox>("LayoutBox")->setCurrentIndex(layout);
        const QString separator = layout == 3 ? "-" : "/";
        // On 5 March 2026 layout 0 gives "2026/05 (число 5 любого месяца)": the folder has the
        // padded day, the remark the plain one. The two-string arg() fills %2 and %3 together,
        // leaving %4 for the last.
        QCOMPARE(control<QLabel>("LayoutExample")->text(),
                 QStringLiteral("Пример: %1%2%3 (число %4 любого месяца)")
                     .arg(today.year())
                     .arg(separator, today.toString("dd"))
                     .arg(today.day()));
    }
    // The box still stands at the last layout of the loop.
    control<QCheckBox>("MonthChk")->setChecked(true);
    QVERIFY(!control<QLabel>("LayoutExample")->text().contains(QStringLiteral("любого")));
}

QTEST_MAIN(TestFolderLayouts)
#include "test_folder_layouts.moc"
