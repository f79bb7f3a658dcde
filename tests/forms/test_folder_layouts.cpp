// SPDX-License-Identifier: GPL-3.0-or-later
// "Вид папок" through the real window: where a sort puts files in each layout, and the example
// line the sort tab shows for the choices as they stand.
#include "gui_fixture.h"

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
    return QDateTime(date, QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

class TestFolderLayouts : public QObject {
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
    Recorded recorded_;
    std::unique_ptr<TForm1> form_;
};

void TestFolderLayouts::init() {
    dir_ = std::make_unique<TestTree>();
    QVERIFY(dir_->isValid());
    recorded_ = {};
    form_ = makeMainWindow(recorded_);
}

void TestFolderLayouts::cleanup() {
    form_.reset();
    dir_.reset();
}

void TestFolderLayouts::defaultIsMonthNames() {
    QCOMPARE(form_->LayoutBox->currentIndex(), 0);
    QCOMPARE(form_->LayoutBox->currentText(), QStringLiteral("Названия месяцев"));
    QCOMPARE(form_->LayoutBox->count(), 4);
    // A screen reader names the box by its label.
    QCOMPARE(form_->LayoutLabel->buddy(), form_->LayoutBox);
}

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
    QTest::newRow("one level, day") << 3 << true << true << march << "2015-03-03";
    QTest::newRow("one level, month") << 3 << true << false << october << "2006-10";
    QTest::newRow("one level, year") << 3 << false << false << newYear << "2020";
    QTest::newRow("names, day alone") << 0 << false << true << october << "2006/24";
    QTest::newRow("numbers, day alone") << 1 << false << true << march << "2015/03";
}

void TestFolderLayouts::sortPutsFilesByLayout() {
    QFETCH(int, layout);
    QFETCH(bool, month);
    QFETCH(bool, day);
    QFETCH(QDate, date);
    QFETCH(QString, folder);
    QVERIFY(dir_->file("src/a.jpg", "A", noonOf(date)));
    searchAll(*form_, dir_->path("src"));
    form_->MonthChk->setChecked(month);
    form_->DayChk->setChecked(day);
    form_->LayoutBox->setCurrentIndex(layout);
    sortInto(*form_, dir_->path("dst"));
    QVERIFY(recorded_.failures.isEmpty());
    QVERIFY(recorded_.errors.isEmpty());
    QCOMPARE(dir_->read("dst/" + folder.toStdString() + "/a.jpg"), std::string("A"));
}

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
    form_->MonthChk->setChecked(month);
    form_->DayChk->setChecked(day);
    form_->LayoutBox->setCurrentIndex(layout);
    QCOMPARE(form_->LayoutExample->text(),
             QStringLiteral("Пример: ") + QDate::currentDate().toString(format));
}

// "Число" without "Месяц" makes "2015/03" of the 3rd of every month: the example says so, in
// every layout, and goes back to a plain path once the month is chosen too.
void TestFolderLayouts::exampleOfADayAloneSaysWhatItHolds() {
    const QDate today = QDate::currentDate();
    form_->DayChk->setChecked(true);
    for (int layout = 0; layout < form_->LayoutBox->count(); ++layout) {
        form_->LayoutBox->setCurrentIndex(layout);
        const QString separator = layout == 3 ? "-" : "/";
        QCOMPARE(form_->LayoutExample->text(),
                 QStringLiteral("Пример: %1%2%3 (число %4 любого месяца)")
                     .arg(today.year())
                     .arg(separator, today.toString("dd"))
                     .arg(today.day()));
    }
    form_->MonthChk->setChecked(true);
    QVERIFY(!form_->LayoutExample->text().contains(QStringLiteral("любого")));
}

QTEST_MAIN(TestFolderLayouts)
#include "test_folder_layouts.moc"
