// SPDX-License-Identifier: GPL-3.0-or-later
// "Сортировать" and its "Отмена" through the real window: search, then sort, then look on disk.
#include "tests/support/gui_test.h"

#include "forms/radio_group.h"
#include "forms/stop_flag.h"
#include "platform/desktop/places.h"
#include "tests/support/mounts.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

using namespace brelk;
using namespace brelk::testing;

namespace {

// 2006-10-24 12:00 UTC and 2007-03-05 12:00 UTC.
constexpr std::time_t kOctober2006 = 1161691200;
// Both stamps fall at noon UTC, so the day stays the same in local time zones from UTC-12 to just
// short of UTC+12. A stamp near midnight would put a file under another day's folder, depending on
// where the test runs.
constexpr std::time_t kMarch2007 = 1173096000;

// "f3.jpg". Built by appending: GCC 12 at -O3 warns of an overlapping copy inside
// "f" + std::string (-Wrestrict), wrongly.
std::string numbered(const char* prefix, int number, const char* suffix = "") {
    std::string text(prefix);
    text += std::to_string(number);
    text += suffix;
    return text;
}

} // namespace

class TestSortCommand : public GuiTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void copyByModificationDateWithMonthAndDay();
    void moveByExtension();
    void sameNameFilesBothArrive();
    void baseIsNormalisedIntoTheEdit();
    void statusLineAndProgress();
    void invalidDateStopsAtThatRow();
    void emptyListInExtensionModeTouchesNothing();
    void cancelDuringSort();
    void listCannotBeRewrittenDuringASort();
    void sortAgainAfterACancelSkipsIdenticalFiles();
    void ruleGroupShowsItsFourItemsWhole();
    void byDateTakenFallsBackToTheModificationDate();
    void cardClutterStaysOutWhenAskedTo();
    void cameraPresetSkipsCardClutter();
    void skipSortedLeavesImportedFilesOnTheCard();
    void companionsGoWithTheirPhoto();
    void moveOffARemovableDiskIsSaidFirst();
    void sortWaitsForAnAppendingSearch();
    void byDateTakenReadsTheDateInTheName();
    void undatedFilesIntoAFolderOfTheirOwn();
    void undatedFolderNameRefusedBeforeTheSort();
    void cameraClockShiftsDatesTaken();
    void pressByScreenReaderReturnsAtOnceAndCancelStopsTheSort();
    void ruleReadForEveryRow();
    void folderThatCannotBeMadeIsReported();
    void folderDeletedDuringTheSortIsMadeAgain();
    void moveToAnotherDiskFinishesItsRowsOnEveryWayOut_data();
    void moveToAnotherDiskFinishesItsRowsOnEveryWayOut();
    void fullDiskEndsTheSortSayingWhatWasNotDone();

private:
    void makeSource(const std::string& relative, const std::string& content, std::time_t mtime);
    void searchAll();
    void sortInto(const std::string& base);

    std::unique_ptr<TestTree> dir_;
    std::string src_;
    std::string dst_;
};

void TestSortCommand::init() {
    dir_ = std::make_unique<TestTree>();
    QVERIFY(dir_->isValid());
    src_ = dir_->path("src");
    dst_ = dir_->path("dst");
    QCOMPARE(::mkdir(src_.c_str(), 0755), 0);
    GuiTest::init();
}

void TestSortCommand::cleanup() {
    GuiTest::cleanup();
    dir_.reset();
}

void TestSortCommand::makeSource(const std::string& relative, const std::string& content,
                                 std::time_t mtime) {
    const std::string path = src_ + "/" + relative;
    // Makes the file's own folder and one level only: "deep/b.txt" makes src/deep, while "a.jpg"
    // names src itself. The result of mkdir is ignored because the folder is often there already.
    const std::size_t slash = path.rfind('/');
    ::mkdir(path.substr(0, slash).c_str(), 0755);
    QVERIFY(createFile(path, content, mtime));
}

void TestSortCommand::searchAll() {
    control<QLineEdit>("Edit2")->setText(QString::fromStdString(src_));
    control<QComboBox>("ComboBox1")->setEditText("*.*");
    clickAndRun(control<QPushButton>("FindBut"));
    QVERIFY(control<QToolButton>("SortBut")->isEnabled());
}

void TestSortCommand::sortInto(const std::string& base) {
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(base));
    clickAndRun(control<QToolButton>("SortBut"));
}

void TestSortCommand::copyByModificationDateWithMonthAndDay() {
    makeSource("a.jpg", "AAA", kOctober2006);
    makeSource("deep/b.txt", "BB", kMarch2007);
    searchAll();
    control<QCheckBox>("MonthChk")->setChecked(true);
    control<QCheckBox>("DayChk")->setChecked(true);
    sortInto(dst_);
    // The stand-alone name with a capital, as glibc and Windows write it.
    const std::string october = "Октябрь";
    const std::string march = "Март";
    QCOMPARE(readFile(dst_ + "/2006/" + october + "/24/a.jpg"), std::string("AAA"));
    QCOMPARE(readFile(dst_ + "/2007/" + march + "/05/b.txt"), std::string("BB"));
    QCOMPARE(readFile(src_ + "/a.jpg"), std::string("AAA")); // a copy leaves the source
    QCOMPARE(form_->results().rowCount(), 2);                // the list is emptied at the end
    QVERIFY(form_->results().cell(1, 1).empty());
    QVERIFY(!control<QToolButton>("SortBut")->isEnabled());
    QVERIFY(!control<QPushButton>("Cancel2")->isEnabled());
    QVERIFY(control<QLabel>("Label6")->text().startsWith("Затрачено времени: "));
    QVERIFY(recorded_.failures.isEmpty());
}

void TestSortCommand::moveByExtension() {
    makeSource("photo.JPG", "P", kOctober2006);
    makeSource("x/Makefile", "M", kOctober2006);
    searchAll();
    control<RadioGroup>("RadioGroup1")->setItemIndex(2);
    control<RadioGroup>("RadioGroup2")->setItemIndex(1);
    sortInto(dst_);
    QCOMPARE(readFile(dst_ + "/JPG/photo.JPG"), std::string("P"));
    QCOMPARE(readFile(dst_ + "/Makefile"), std::string("M")); // no extension: the base itself
    QVERIFY(!exists(src_ + "/photo.JPG"));
    QVERIFY(!exists(src_ + "/x/Makefile"));
}

void TestSortCommand::sameNameFilesBothArrive() {
    makeSource("one/img.jpg", "first", kOctober2006);
    makeSource("two/img.jpg", "second", kOctober2006);
    searchAll();
    sortInto(dst_);
    const std::string first = readFile(dst_ + "/2006/img.jpg");
    const std::string second = readFile(dst_ + "/2006/img (2).jpg");
    // The order in which the search lists the two folders is not fixed, so either file may get the
    // plain name. The differing contents show that both arrived and neither replaced the other.
    QVERIFY((first == "first" && second == "second") || (first == "second" && second == "first"));
}

void TestSortCommand::baseIsNormalisedIntoTheEdit() {
    makeSource("a.jpg", "A", kOctober2006);
    searchAll();
    sortInto(dir_->root() + "//dst///");
    QCOMPARE(control<QLineEdit>("Edit1")->text(), dir_->rootText() + "/dst/");
    QCOMPARE(readFile(dst_ + "/2006/a.jpg"), std::string("A"));
}

void TestSortCommand::statusLineAndProgress() {
    makeSource("a.jpg", "A", kOctober2006);
    makeSource("b.jpg", "B", kOctober2006);
    searchAll();
    QStringList statusLines;
    QList<int> positions;
    QTimer* timer = new QTimer(form_.get());
    connect(timer, &QTimer::timeout, this, [&] {
        statusLines << control<QLabel>("Label4")->text();
        positions << control<QProgressBar>("ProgressBar1")->value();
    });
    timer->start(0);
    sortInto(dst_);
    timer->stop();
    QCOMPARE(control<QProgressBar>("ProgressBar1")->maximum(), 3);
    QVERIFY(positions.contains(1));  // row 1 is being done when the window is serviced for row 2
    QVERIFY(!positions.contains(3)); // never shown full
    QVERIFY(statusLines.contains(QString::fromStdString(src_ + "/a.jpg")) ||
            statusLines.contains(QString::fromStdString(src_ + "/b.jpg")));
    QCOMPARE(control<QProgressBar>("ProgressBar1")->value(), 0);
    QCOMPARE(control<QLabel>("Label4")->text(), "Скопировано 2 файла");
}

void TestSortCommand::invalidDateStopsAtThatRow() {
    makeSource("a.jpg", "A", kOctober2006);
    makeSource("b.jpg", "B", kOctober2006);
    searchAll();
    const std::string second = form_->results().cell(1, 2);
    form_->results().setCell(3, 2, "not a date");
    sortInto(dst_);
    QCOMPARE(recorded_.errors, QStringList{"'not a date' is not a valid date"});
    // The row before was transferred, the list is unchanged, the buttons stay as they were.
    QCOMPARE(readFile(dst_ + "/2006/" + form_->results().cell(1, 1).substr(src_.size() + 1)),
             readFile(form_->results().cell(1, 1)));
    QVERIFY(!exists(dst_ + "/2006/" + second.substr(src_.size() + 1)));
    QCOMPARE(form_->results().rowCount(), 3);
    QVERIFY(!control<QToolButton>("SortBut")->isEnabled());
    QVERIFY(control<QPushButton>("Cancel2")->isEnabled());
    // The status says what was done, and the report names the row that stopped the sort.
    QCOMPARE(control<QLabel>("Label4")->text(), "Скопировано 1 файл; Не обработано: 1");
    QVERIFY(control<QPushButton>(form_.get(), "ReportBut")->isVisible());
    QTest::mouseClick(control<QPushButton>("Cancel2"), Qt::LeftButton);
    QVERIFY(!control<QPushButton>("Cancel2")->isEnabled());
    QCOMPARE(form_->results().rowCount(), 2);
}

void TestSortCommand::emptyListInExtensionModeTouchesNothing() {
    searchAll(); // an empty source folder: row 1 stays empty
    QCOMPARE(form_->results().rowCount(), 2);
    control<RadioGroup>("RadioGroup1")->setItemIndex(2);
    sortInto(dst_);
    QCOMPARE(recorded_.failures.size(), 1); // the empty name is reported, nothing is touched
    QVERIFY(recorded_.errors.isEmpty());
    control<RadioGroup>("RadioGroup1")->setItemIndex(0);
    searchAll();
    sortInto(dst_);
    QCOMPARE(recorded_.errors, QStringList{"'' is not a valid date"});
}

void TestSortCommand::cancelDuringSort() {
    for (int i = 0; i < 5; ++i) {
        makeSource(numbered("f", i, ".jpg"), "x", kOctober2006);
    }
    searchAll();
    QTimer* timer = new QTimer(form_.get());
    connect(timer, &QTimer::timeout, this, [&] {
        // Serviced before row 3: rows 1 and 2 are done.
        if (control<QPushButton>("Cancel2")->isEnabled() &&
            control<QProgressBar>("ProgressBar1")->value() == 2) {
            QTest::mouseClick(control<QPushButton>("Cancel2"), Qt::LeftButton);
        }
    });
    timer->start(0);
    sortInto(dst_);
    timer->stop();
    QVERIFY(StopRequested);
    QCOMPARE(form_->results().rowCount(), 2);
    QVERIFY(!control<QPushButton>("Cancel2")->isEnabled());
    QCOMPARE(control<QProgressBar>("ProgressBar1")->value(), 0);
    QCOMPARE(control<QLabel>("Label6")->text(),
             "Затрачено времени:"); // a cancelled sort shows no time
    QCOMPARE(control<QLabel>("Label4")->text(), "Скопировано 2 файла; Не сделано: 3");
    int copied = 0;
    for (int i = 0; i < 5; ++i) {
        copied += exists(dst_ + "/2006/" + numbered("f", i, ".jpg")) ? 1 : 0;
    }
    QCOMPARE(copied, 2);
}

// "Часы камеры…": in free room of the tab, its caption whole, usable under "Дате съёмки" only;
// its dialog, opened without waiting, shifts the camera's clock and moves the day's start, in
// the example and in the sort. Dates not taken are left alone.
void TestSortCommand::cameraClockShiftsDatesTaken() {
    // A day later 2020-01-01 12:00; a day later 2021-01-01 01:30, before the day's start.
    makeSource("IMG_20191231_120000.jpg", "noon", kMarch2007);
    makeSource("IMG_20201231_013000.jpg", "night", kMarch2007);
    makeSource("notes.txt", "no date taken", kMarch2007);
    auto* button = control<QPushButton>("ClockBut");
    QVERIFY(!button->isEnabled());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QVERIFY(button->isVisible());
    QVERIFY(button->sizeHint().width() <= button->width());
    QVERIFY(button->parentWidget()->rect().contains(button->geometry()));
    for (QWidget* other : control<QWidget>("TabSheet2")->findChildren<QWidget*>()) {
        if (other != button && other->isVisible() &&
            other->parentWidget() == button->parentWidget()) {
            QVERIFY2(!other->geometry().intersects(button->geometry()),
                     qPrintable(other->objectName()));
        }
    }
    auto* clutter = control<QCheckBox>("SkipClutterChk");
    QVERIFY(clutter->sizeHint().width() <= clutter->width());
    control<QCheckBox>("MonthChk")->setChecked(true);
    control<QCheckBox>("DayChk")->setChecked(true);
    control<RadioGroup>("RadioGroup1")->setItemIndex(3);
    QVERIFY(button->isEnabled());
    const QString before = control<QLabel>("LayoutExample")->text();

    button->click();
    auto* dialog = form_->findChild<QDialog*>(QStringLiteral("CameraClockDialog"));
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    control<QSpinBox>(*dialog, "ShiftDaysSpin")->setValue(1);
    control<QTimeEdit>(*dialog, "DayStartEdit")->setTime(QTime(3, 0));
    control<QDialogButtonBox>(*dialog, "ClockButtons")->button(QDialogButtonBox::Ok)->click();
    // The example: a photo taken now, a day later, before 03:00 still the day before.
    const QDate filed = QDateTime::currentDateTime().addDays(1).addSecs(-3 * 3600).date();
    const QString example = control<QLabel>("LayoutExample")->text();
    QVERIFY2(example.endsWith(QStringLiteral("/%1").arg(filed.day(), 2, 10, QLatin1Char('0'))),
             qPrintable(before + " → " + example));
    // Under another rule the clock is not asked, nor shown.
    control<RadioGroup>("RadioGroup1")->setItemIndex(0);
    QVERIFY(!button->isEnabled());
    control<RadioGroup>("RadioGroup1")->setItemIndex(3);

    searchAll();
    sortInto(dst_);
    QCOMPARE(recorded_.failures, QStringList{});
    QCOMPARE(readFile(dst_ + "/2020/Январь/01/IMG_20191231_120000.jpg"), std::string("noon"));
    QCOMPARE(readFile(dst_ + "/2020/Декабрь/31/IMG_20201231_013000.jpg"), std::string("night"));
    // By its modification date: no shift.
    QCOMPARE(readFile(dst_ + "/2007/Март/05/notes.txt"), std::string("no date taken"));
}

void TestSortCommand::pressByScreenReaderReturnsAtOnceAndCancelStopsTheSort() {
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i) {
        makeSource(numbered("f", i, ".jpg"), "x", kOctober2006);
    }
    searchAll();
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dst_));
    const auto press = [](QWidget* button) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface != nullptr && iface->actionInterface() != nullptr);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    const auto copied = [this] {
        int count = 0;
        for (int i = 0; i < kFiles; ++i) {
            count += exists(dst_ + "/2006/" + numbered("f", i, ".jpg")) ? 1 : 0;
        }
        return count;
    };

    // The click the press makes has been handled before the sort begins.
    int copiedWhenClickHandled = -1;
    connect(control<QToolButton>("SortBut"), &QAbstractButton::clicked, this,
            [&] { copiedWhenClickHandled = exists(dst_) ? copied() : 0; });
    press(control<QToolButton>("SortBut"));
    // The press has returned and the sort has not begun.
    QVERIFY(!control<QPushButton>("Cancel2")->isEnabled());
    QVERIFY(!exists(dst_));

    // "Отмена", pressed the same way once three rows are done, stops the sort there. The press
    // arrives a moment later, so the sort is held at that servicing until it has.
    bool cancelled = false;
    QTimer* timer = new QTimer(form_.get());
    connect(timer, &QTimer::timeout, this, [&] {
        if (!cancelled && control<QPushButton>("Cancel2")->isEnabled() &&
            control<QProgressBar>("ProgressBar1")->value() == 3) {
            cancelled = true;
            press(control<QPushButton>("Cancel2"));
            QVERIFY(QTest::qWaitFor([] { return bool(StopRequested); }));
        }
    });
    timer->start(0);
    QTRY_VERIFY(cancelled && !control<QPushButton>("Cancel2")->isEnabled());
    timer->stop();
    QCOMPARE(copiedWhenClickHandled, 0);
    QCOMPARE(copied(), 3);
    QCOMPARE(form_->results().rowCount(), 2);
    QCOMPARE(control<QProgressBar>("ProgressBar1")->value(), 0);
    QVERIFY(recorded_.failures.isEmpty());
}

// "Поиск", "clear" and the append box would rewrite the list the sort is reading: they are off
// from the sort's start until the window is idle again.
void TestSortCommand::listCannotBeRewrittenDuringASort() {
    for (int i = 0; i < 4; ++i) {
        makeSource(numbered("f", i, ".jpg"), "x", kOctober2006);
    }
    searchAll();
    QTimer* timer = new QTimer(form_.get());
    bool tried = false;
    connect(timer, &QTimer::timeout, this, [&] {
        if (!tried && control<QPushButton>("Cancel2")->isEnabled() &&
            control<QProgressBar>("ProgressBar1")->value() == 1) {
            tried = true;
            QVERIFY(!control<QPushButton>("FindBut")->isEnabled());
            QVERIFY(!control<QToolButton>("clear")->isEnabled());
            QVERIFY(!control<QCheckBox>("AddBox1")->isEnabled());
            QTest::mouseClick(control<QToolButton>("clear"), Qt::LeftButton);
            QTest::mouseClick(control<QPushButton>("FindBut"), Qt::LeftButton);
            QVERIFY(control<QPushButton>("Cancel2")->isEnabled());
        }
    });
    timer->start(0);
    sortInto(dst_);
    timer->stop();
    QVERIFY(tried);
    int copied = 0;
    for (int i = 0; i < 4; ++i) {
        copied += exists(dst_ + "/2006/" + numbered("f", i, ".jpg")) ? 1 : 0;
    }
    QCOMPARE(copied, 4);
    QVERIFY(control<QLabel>("Label6")->text().startsWith("Затрачено времени: "));
    QVERIFY(control<QPushButton>("FindBut")->isEnabled());
    QVERIFY(control<QToolButton>("clear")->isEnabled());
    QVERIFY(control<QCheckBox>("AddBox1")->isEnabled());
}

// The routine of a card sorted again: a sort cancelled half-way, then the same folder sorted
// again with "Пропускать одинаковые": every file once, no "(2)".
void TestSortCommand::sortAgainAfterACancelSkipsIdenticalFiles() {
    for (int i = 0; i < 6; ++i) {
        makeSource(numbered("f", i, ".jpg"), numbered("content ", i, ""), kOctober2006);
    }
    searchAll();
    QTimer* timer = new QTimer(form_.get());
    connect(timer, &QTimer::timeout, this, [&] {
        if (control<QPushButton>("Cancel2")->isEnabled() &&
            control<QProgressBar>("ProgressBar1")->value() == 3) {
            QTest::mouseClick(control<QPushButton>("Cancel2"), Qt::LeftButton);
        }
    });
    timer->start(0);
    sortInto(dst_);
    timer->stop();
    QCOMPARE(QDir(QString::fromStdString(dst_ + "/2006")).entryList(QDir::Files).size(), 3);

    QVERIFY(!control<QCheckBox>("SkipIdenticalChk")->isChecked()); // off unless asked for
    control<QCheckBox>("SkipIdenticalChk")->setChecked(true);
    searchAll();
    sortInto(dst_);
    QCOMPARE(recorded_.failures, QStringList{});
    QStringList names = QDir(QString::fromStdString(dst_ + "/2006")).entryList(QDir::Files);
    names.sort();
    QCOMPARE(names, (QStringList{"f0.jpg", "f1.jpg", "f2.jpg", "f3.jpg", "f4.jpg", "f5.jpg"}));
    QCOMPARE(control<QLabel>("Label4")->text(), "Скопировано 3 файла; Пропущено одинаковых: 3");
}

void TestSortCommand::ruleGroupShowsItsFourItemsWhole() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QCOMPARE(shownCaption(control<RadioGroup>("RadioGroup1")->item(3)->text()), "Дате съёмки");
    for (int i = 0; i < 4; ++i) {
        const QRadioButton* item = control<RadioGroup>("RadioGroup1")->item(i);
        QVERIFY(item->isVisible());
        QVERIFY2(item->geometry().bottom() < control<RadioGroup>("RadioGroup1")->height(),
                 qPrintable(item->text()));
        QVERIFY(item->width() >= item->sizeHint().width());
    }
    const QRect group(control<RadioGroup>("RadioGroup1")->mapTo(form_.get(), QPoint()),
                      control<RadioGroup>("RadioGroup1")->size());
    const QRect status(control<QGroupBox>("GroupBox5")->mapTo(form_.get(), QPoint()),
                       control<QGroupBox>("GroupBox5")->size());
    QVERIFY(!group.intersects(status));
}

// Files without a date of their own (no photos here) go by their modification date, and the
// sort says how many did.
void TestSortCommand::byDateTakenFallsBackToTheModificationDate() {
    makeSource("a.jpg", "not a photo", kOctober2006);
    makeSource("b.jpg", "nor this", kMarch2007);
    searchAll();
    control<RadioGroup>("RadioGroup1")->setItemIndex(3);
    sortInto(dst_);
    QCOMPARE(recorded_.failures, QStringList{});
    QVERIFY(exists(dst_ + "/2006/a.jpg"));
    QVERIFY(exists(dst_ + "/2007/b.jpg"));
    QCOMPARE(control<QLabel>("Label4")->text(),
             "Скопировано 2 файла; Дата съёмки не найдена у 2 файлов: взята дата изменения");
}

// "Без даты в папку": off on a first start and usable only under "Дате съёмки"; checked, a file
// without a date taken goes into that folder, while a date in a name still decides. The box and
// its edit sit clear of every other control of the tab.
void TestSortCommand::undatedFilesIntoAFolderOfTheirOwn() {
    makeSource("a.jpg", "not a photo", kOctober2006);
    makeSource("IMG_20190714_233000.jpg", "nor this", kMarch2007);
    auto* box = control<QCheckBox>("UndatedChk");
    auto* name = control<QLineEdit>("UndatedEdit");
    QVERIFY(!box->isChecked());
    QVERIFY(!box->isEnabled());
    QVERIFY(!name->isEnabled());
    QCOMPARE(name->text(), QStringLiteral("Без даты"));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    for (QWidget* added : {static_cast<QWidget*>(box), static_cast<QWidget*>(name)}) {
        QVERIFY(added->isVisible());
        QVERIFY(added->parentWidget()->rect().contains(added->geometry()));
        for (QWidget* other : control<QWidget>("TabSheet2")->findChildren<QWidget*>()) {
            if (other != box && other != name && other->isVisible() &&
                other->parentWidget() == added->parentWidget()) {
                QVERIFY2(!other->geometry().intersects(added->geometry()),
                         qPrintable(other->objectName()));
            }
        }
    }
    // Its caption is not cut.
    QVERIFY(box->sizeHint().width() <= box->width());
    control<RadioGroup>("RadioGroup1")->setItemIndex(3);
    QVERIFY(box->isEnabled());
    QVERIFY(!name->isEnabled());
    box->setChecked(true);
    QVERIFY(name->isEnabled());
    name->setText(QStringLiteral("Неизвестно"));
    searchAll();
    sortInto(dst_);
    QCOMPARE(recorded_.failures, QStringList{});
    QCOMPARE(recorded_.errors, QStringList{});
    QVERIFY(exists(dst_ + "/Неизвестно/a.jpg"));
    QVERIFY(exists(dst_ + "/2019/IMG_20190714_233000.jpg"));
    // Under another rule the box is off, and so is its folder.
    control<RadioGroup>("RadioGroup1")->setItemIndex(0);
    QVERIFY(!box->isEnabled());
    QVERIFY(!name->isEnabled());
}

// A name no disk takes as one folder is one error before the sort, which writes nothing.
void TestSortCommand::undatedFolderNameRefusedBeforeTheSort() {
    makeSource("a.jpg", "not a photo", kOctober2006);
    searchAll();
    control<RadioGroup>("RadioGroup1")->setItemIndex(3);
    control<QCheckBox>("UndatedChk")->setChecked(true);
    control<QLineEdit>("UndatedEdit")->setText(QStringLiteral("../elsewhere"));
    sortInto(dst_);
    QCOMPARE(recorded_.errors.size(), 1);
    QVERIFY2(recorded_.errors[0].contains("../elsewhere"), qPrintable(recorded_.errors[0]));
    QVERIFY(!exists(dst_));
    QVERIFY(!exists(dir_->path("elsewhere")));
    QVERIFY(control<QToolButton>("SortBut")->isEnabled());
}

// "Пропускать служебные файлы": a Mac's and a camera's leftovers stay on the card, counted; the
// box sits below the choices, clear of every other control of the tab.
void TestSortCommand::cardClutterStaysOutWhenAskedTo() {
    makeSource("IMG_0001.JPG", "photo", kOctober2006);
    makeSource("._IMG_0001.JPG", "resource fork", kOctober2006);
    makeSource(".DS_Store", "index", kOctober2006);
    makeSource("MISC/AUTPRINT.MRK", "print order", kOctober2006);
    QVERIFY(!control<QCheckBox>("SkipClutterChk")->isChecked()); // off unless asked for
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QWidget* box = control<QCheckBox>("SkipClutterChk");
    QVERIFY(box->isVisible());
    for (QWidget* other : control<QWidget>("TabSheet2")->findChildren<QWidget*>()) {
        if (other != box && other->isVisible() && other->parentWidget() == box->parentWidget()) {
            QVERIFY2(!other->geometry().intersects(box->geometry()),
                     qPrintable(other->objectName()));
        }
    }
    control<QCheckBox>("SkipClutterChk")->setChecked(true);
    searchAll();
    sortInto(dst_);
    QCOMPARE(recorded_.failures, QStringList{});
    QCOMPARE(QDir(QString::fromStdString(dst_ + "/2006"))
                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"IMG_0001.JPG"});
    QVERIFY(exists(src_ + "/.DS_Store"));
    QCOMPARE(control<QLabel>("Label4")->text(), "Скопировано 1 файл; Пропущено служебных: 3");
}

// The camera's pattern, picked from the list, ticks "Пропускать служебные файлы" too: its card's
// clutter stays on the card; and the photo choices: date taken, month and day, twins and earlier
// imports skipped. Another pattern picked afterwards leaves the boxes as they are.
void TestSortCommand::cameraPresetSkipsCardClutter() {
    makeSource("IMG_0001.JPG", "photo", kOctober2006);
    makeSource("._IMG_0001.JPG", "resource fork", kOctober2006);
    auto* patterns = control<QComboBox>("ComboBox1");
    QVERIFY(!control<QCheckBox>("SkipClutterChk")->isChecked());
    patterns->setCurrentIndex(1); // "*.jpg"
    QVERIFY(!control<QCheckBox>("SkipClutterChk")->isChecked());
    for (const char* box : {"MonthChk", "DayChk", "SkipIdenticalChk", "SkipSortedChk"}) {
        QVERIFY2(!control<QCheckBox>(box)->isChecked(), box); // a first start's defaults
    }
    QCOMPARE(control<RadioGroup>("RadioGroup1")->itemIndex(), 0);
    patterns->setCurrentIndex(patterns->count() - 1);
    QVERIFY(control<QCheckBox>("SkipClutterChk")->isChecked());
    for (const char* box : {"MonthChk", "DayChk", "SkipIdenticalChk", "SkipSortedChk"}) {
        QVERIFY2(control<QCheckBox>(box)->isChecked(), box);
    }
    QCOMPARE(control<RadioGroup>("RadioGroup1")->itemIndex(), 3); // "Дате съёмки"
    patterns->setCurrentIndex(0);
    QVERIFY(control<QCheckBox>("SkipClutterChk")->isChecked());
    QVERIFY(control<QCheckBox>("SkipSortedChk")->isChecked());
    patterns->setCurrentIndex(patterns->count() - 1);
    control<QLineEdit>("Edit2")->setText(QString::fromStdString(src_));
    clickAndRun(control<QPushButton>("FindBut"));
    sortInto(dst_);
    QCOMPARE(recorded_.failures, QStringList{});
    // No date taken in it: by its modification date, to the day.
    QCOMPARE(QDir(QString::fromStdString(dst_ + "/2006/Октябрь/24"))
                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"IMG_0001.JPG"});
    QVERIFY(!exists(dst_ + "/2006/Октябрь/24/._IMG_0001.JPG"));
    QVERIFY(exists(src_ + "/._IMG_0001.JPG"));
}

// "Пропускать уже отсортированные": off on a first start, clear of every other control of the
// tab; ticked, a card sorted again copies nothing and the summary says what stayed.
void TestSortCommand::skipSortedLeavesImportedFilesOnTheCard() {
    makeSource("IMG_0001.JPG", "photo one", kOctober2006);
    makeSource("IMG_0002.JPG", "photo two", kOctober2006);
    auto* box = control<QCheckBox>("SkipSortedChk");
    QVERIFY(!box->isChecked());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QVERIFY(box->isVisible());
    control<QPushButton>("ReportBut")->show(); // as after a sort
    for (QWidget* other : control<QWidget>("TabSheet2")->findChildren<QWidget*>()) {
        if (other != box && other->isVisible() && other->parentWidget() == box->parentWidget()) {
            QVERIFY2(!other->geometry().intersects(box->geometry()),
                     qPrintable(other->objectName()));
        }
    }
    box->setChecked(true);
    searchAll();
    sortInto(dst_);
    QCOMPARE(recorded_.failures, QStringList{});
    searchAll();
    sortInto(dst_);
    QCOMPARE(recorded_.failures, QStringList{});
    QCOMPARE(QDir(QString::fromStdString(dst_ + "/2006"))
                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"IMG_0001.JPG", "IMG_0002.JPG"}));
    QCOMPARE(control<QLabel>("Label4")->text(), "Скопировано 0 файлов; Пропущено, уже в архиве: 2");
}

// "Спутники вместе со снимком": off on a first start, in free room of the tab, its caption
// whole; ticked, a sidecar goes to its photo's folder, not by its own date. The camera's pattern
// ticks it.
void TestSortCommand::companionsGoWithTheirPhoto() {
    makeSource("IMG_0001.JPG", "photo", kOctober2006);
    makeSource("IMG_0001.xmp", "sidecar", kMarch2007);
    auto* box = control<QCheckBox>("CompanionsChk");
    QVERIFY(!box->isChecked());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QVERIFY(box->isVisible());
    QVERIFY2(box->sizeHint().width() <= box->width(),
             qPrintable(box->text() + " " + QString::number(box->sizeHint().width())));
    QVERIFY(box->parentWidget()->rect().contains(box->geometry()));
    for (QWidget* other : control<QWidget>("TabSheet2")->findChildren<QWidget*>()) {
        if (other != box && other->isVisible() && other->parentWidget() == box->parentWidget()) {
            QVERIFY2(!other->geometry().intersects(box->geometry()),
                     qPrintable(other->objectName()));
        }
    }
    box->setChecked(true);
    searchAll();
    sortInto(dst_);
    QCOMPARE(recorded_.failures, QStringList{});
    QCOMPARE(QDir(QString::fromStdString(dst_ + "/2006"))
                 .entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"IMG_0001.JPG", "IMG_0001.xmp"}));
    box->setChecked(false);
    auto* patterns = control<QComboBox>("ComboBox1");
    patterns->setCurrentIndex(1); // "*.jpg"
    QVERIFY(!box->isChecked());
    patterns->setCurrentIndex(patterns->count() - 1);
    QVERIFY(box->isChecked());
}

// Before a move off a card or a stick the status says that the files will be gone from it, with
// how many; a copy, or a move within the computer's own disks, keeps the status as it was. The
// sort itself asks nothing: no box, the move goes as described. The card is a folder below
// /media, shown to the window as a FAT disk mounted there.
void TestSortCommand::moveOffARemovableDiskIsSaidFirst() {
    QByteArray card("/media/brelk-card-XXXXXX");
    if (::mkdtemp(card.data()) == nullptr) {
        QSKIP("a folder below /media can't be made here (needs root)");
    }
    const std::string cardPath = card.toStdString();
    QVERIFY(createFile(cardPath + "/a.jpg", "a", kOctober2006));
    QVERIFY(createFile(cardPath + "/b.jpg", "b", kOctober2006));
    const std::string table = dir_->path("mountinfo");
    QVERIFY(createFile(table, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                              "80 22 8:17 / " +
                                  cardPath + " rw,nosuid - vfat /dev/sdb1 rw\n"));
    setMountTableForTests(table);
    const auto cleanUp = qScopeGuard([&] {
        setMountTableForTests({});
        QProcess::execute("rm", {"-rf", QString::fromStdString(cardPath)});
    });
    auto* label = control<QLabel>("Label4");
    const QString idle = " Статус сортировки";
    const QString notice = "Файлы с диска «" + QString::fromStdString(cardPath).section('/', -1) +
                           "» будут перемещены (файлов: 2): на нём их не останется.";

    makeSource("c.jpg", "c", kOctober2006); // on the computer's own disk
    searchAll();
    control<RadioGroup>("RadioGroup2")->setItemIndex(1);
    QCOMPARE(label->text(), idle);

    control<QLineEdit>("Edit2")->setText(card);
    clickAndRun(control<QPushButton>("FindBut"));
    QCOMPARE(label->text(), notice); // the move was chosen before the search
    control<RadioGroup>("RadioGroup2")->setItemIndex(0);
    QCOMPARE(label->text(), idle);
    control<RadioGroup>("RadioGroup2")->setItemIndex(1);
    QCOMPARE(label->text(), notice); // chosen after it

    sortInto(dst_);
    QCOMPARE(recorded_.questions, QStringList{});
    QCOMPARE(recorded_.failures, QStringList{});
    QVERIFY(exists(dst_ + "/2006/a.jpg"));
    QVERIFY(!exists(cardPath + "/a.jpg"));
    QCOMPARE(label->text(), "Перемещено 2 файла");
}

// An appending search leaves "Сортировать" on while it adds to the list; pressed then, nested in
// the search's servicing, the sort doesn't start on a list that is still being written: one
// command at a time. Once the search has ended the sort runs as usual.
void TestSortCommand::sortWaitsForAnAppendingSearch() {
    makeSource("a.jpg", "a", kOctober2006);
    searchAll();
    control<QCheckBox>("AddBox1")->setChecked(true);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dst_));
    bool pressedWhileOn = false;
    QTimer::singleShot(0, control<QToolButton>("SortBut"), [&] {
        QCOMPARE(form_->activity(), Activity::Searching);
        pressedWhileOn = control<QToolButton>("SortBut")->isEnabled();
        form_->SortButClick();
    });
    clickAndRun(control<QPushButton>("FindBut"));
    QVERIFY(pressedWhileOn);
    QVERIFY(!exists(dst_));
    QCOMPARE(form_->activity(), Activity::Idle);
    sortInto(dst_);
    QVERIFY(exists(dst_ + "/2006/a.jpg"));
    QCOMPARE(recorded_.failures, QStringList{});
}

// Files without a date of their own but with one in their names (a phone's, a screenshot's) go
// by their names' dates, a Pixel's UTC one by the zone's rules then (TZ=Europe/Berlin: 00:30 of
// the next day); a name that holds no real date goes by the modification date.
void TestSortCommand::byDateTakenReadsTheDateInTheName() {
    makeSource("IMG_20190714_233000.jpg", "no EXIF", kOctober2006);
    makeSource("PXL_20190714_223000123.jpg", "no EXIF", kOctober2006);
    makeSource("Screenshot 2019-07-14 at 23.30.00.png", "no EXIF", kOctober2006);
    makeSource("IMG_20191314_233000.jpg", "no EXIF", kOctober2006);
    searchAll();
    control<RadioGroup>("RadioGroup1")->setItemIndex(3);
    control<QCheckBox>("MonthChk")->setChecked(true);
    control<QCheckBox>("DayChk")->setChecked(true);
    sortInto(dst_);
    QCOMPARE(recorded_.failures, QStringList{});
    const std::string july = dst_ + "/2019/Июль/";
    QVERIFY(exists(july + "14/IMG_20190714_233000.jpg"));
    QVERIFY(exists(july + "15/PXL_20190714_223000123.jpg"));
    QVERIFY(exists(july + "14/Screenshot 2019-07-14 at 23.30.00.png"));
    QVERIFY(exists(dst_ + "/2006/Октябрь/24/IMG_20191314_233000.jpg"));
    QCOMPARE(control<QLabel>("Label4")->text(),
             "Скопировано 4 файла; Дата съёмки не найдена у 1 файла: "
             "взята дата изменения; Дата из имени файла: 3");
}

void TestSortCommand::ruleReadForEveryRow() {
    makeSource("a.jpg", "A", kOctober2006);
    makeSource("b.png", "B", kOctober2006);
    searchAll();
    QTimer* timer = new QTimer(form_.get());
    connect(timer, &QTimer::timeout, this, [&] {
        if (control<QProgressBar>("ProgressBar1")->value() == 1) { // serviced before row 2
            control<RadioGroup>("RadioGroup1")->setItemIndex(2);
        }
    });
    timer->start(0);
    sortInto(dst_);
    timer->stop();
    QCOMPARE(recorded_.failures, QStringList{});
    // One file went by date, the other by extension.
    const bool aByDate = exists(dst_ + "/2006/a.jpg") && exists(dst_ + "/png/b.png");
    const bool bByDate = exists(dst_ + "/2006/b.png") && exists(dst_ + "/jpg/a.jpg");
    QVERIFY(aByDate || bByDate);
}

void TestSortCommand::folderThatCannotBeMadeIsReported() {
    makeSource("old.jpg", "OLD", kOctober2006);
    makeSource("new.jpg", "NEW", kMarch2007);
    QCOMPARE(::mkdir(dst_.c_str(), 0755), 0);
    // A plain file holding the year's name makes it impossible to create the folder 2006. Unlike a
    // bad date, this costs only the row concerned, and the sort goes on.
    QVERIFY(createFile(dst_ + "/2006", "a file where a folder should be"));
    searchAll();
    sortInto(dst_);
    QCOMPARE(recorded_.failures.size(), 1);
    QVERIFY2(recorded_.failures[0].contains("2006"), qPrintable(recorded_.failures[0]));
    QCOMPARE(readFile(dst_ + "/2006"), std::string("a file where a folder should be"));
    QCOMPARE(readFile(src_ + "/old.jpg"), std::string("OLD"));
    QCOMPARE(readFile(dst_ + "/2007/new.jpg"), std::string("NEW")); // the next row went on
}

void TestSortCommand::folderDeletedDuringTheSortIsMadeAgain() {
    for (int i = 0; i < 3; ++i) {
        makeSource(numbered("f", i, ".jpg"), numbered("x", i), kOctober2006);
    }
    searchAll();
    const std::string second = form_->results().cell(1, 2);
    const std::string third = form_->results().cell(1, 3);
    QTimer* timer = new QTimer(form_.get());
    bool removed = false;
    connect(timer, &QTimer::timeout, this, [&] {
        if (!removed && control<QProgressBar>("ProgressBar1")->value() == 1) { // before row 2
            removed = QDir(QString::fromStdString(dst_ + "/2006")).removeRecursively();
        }
    });
    timer->start(0);
    sortInto(dst_);
    timer->stop();
    QVERIFY(removed);
    // Row 1 waited in its group for a folder that vanished, and row 2 met the vanished folder:
    // both were reported, their sources kept; row 3 made the folder again.
    QCOMPARE(recorded_.failures.size(), 2);
    QVERIFY(exists(second));
    const std::string thirdName = third.substr(third.rfind('/') + 1);
    QCOMPARE(readFile(dst_ + "/2006/" + thirdName), readFile(third));
}

void TestSortCommand::moveToAnotherDiskFinishesItsRowsOnEveryWayOut_data() {
    QTest::addColumn<QString>("wayOut");
    QTest::newRow("to the end") << "end";
    QTest::newRow("Отмена before row 3") << "cancel";
    QTest::newRow("a row that is no date") << "error";
}

// The sources of a move onto another disk are removed in groups after one sync; whichever way
// the sort ends, the rows it did are finished: copy there, source gone.
void TestSortCommand::moveToAnotherDiskFinishesItsRowsOnEveryWayOut() {
    QFETCH(QString, wayOut);
    struct stat shm {};
    struct stat tmp {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dst_.substr(0, dst_.rfind('/')).c_str(), &tmp) ||
        shm.st_dev == tmp.st_dev) {
        QSKIP("/dev/shm is on the same file system as the temporary folder");
    }
    QTemporaryDir other(QStringLiteral("/dev/shm/brelk-sort-XXXXXX"));
    QVERIFY(other.isValid());
    src_ = bytes(other.path());
    for (int i = 0; i < 4; ++i) {
        makeSource(numbered("f", i, ".jpg"), numbered("x", i), kOctober2006);
    }
    searchAll();
    std::vector<std::string> rows;
    for (int row = 1; row <= 4; ++row) {
        rows.push_back(form_->results().cell(1, row));
    }
    if (wayOut == "error") {
        form_->results().setCell(3, 3, "no date");
    }
    QTimer* timer = new QTimer(form_.get());
    connect(timer, &QTimer::timeout, this, [&] {
        if (wayOut == "cancel" && control<QPushButton>("Cancel2")->isEnabled() &&
            control<QProgressBar>("ProgressBar1")->value() == 2) {
            QTest::mouseClick(control<QPushButton>("Cancel2"), Qt::LeftButton);
        }
    });
    timer->start(0);
    control<RadioGroup>("RadioGroup2")->setItemIndex(1);
    sortInto(dst_);
    timer->stop();
    const std::size_t done = wayOut == "end" ? 4 : 2;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string name = rows[i].substr(rows[i].rfind('/') + 1);
        if (i < done) {
            QVERIFY2(!exists(rows[i]), rows[i].c_str());
            QCOMPARE(readFile(dst_ + "/2006/" + name), numbered("x", name[1] - '0'));
        } else {
            QVERIFY2(exists(rows[i]), rows[i].c_str());
            QVERIFY(!exists(dst_ + "/2006/" + name));
        }
    }
    QVERIFY(recorded_.failures.isEmpty());
    QCOMPARE(recorded_.errors.size(), wayOut == "error" ? 1 : 0);
}

// A full disk stops the sort after the file that met it: one box, and the window ends as after
// its last row (no one pressed "Отмена"), its status saying what was not done and why.
void TestSortCommand::fullDiskEndsTheSortSayingWhatWasNotDone() {
    BRELK_MAKE_DISK(disk, DiskKind::Tmpfs, dir_->path("disk"), 1);
    constexpr int kSmall = 6;
    for (int i = 0; i < kSmall; ++i) {
        makeSource(numbered("f", i, ".jpg"), numbered("x", i), kOctober2006);
    }
    // Past the size whose data goes to a thread: it fails on its own row.
    makeSource("big.jpg", std::string(5u << 20, 'b'), kOctober2006);
    searchAll();
    int bigRow = 0;
    for (int row = 1; row <= kSmall + 1; ++row) {
        bigRow = form_->results().cell(1, row).ends_with("/big.jpg") ? row : bigRow;
    }
    QVERIFY(bigRow > 0);
    const int notDone = kSmall + 1 - bigRow;
    sortInto(disk->path());
    QCOMPARE(recorded_.failures.size(), 1);
    QVERIFY2(recorded_.failures[0].contains("Нет места на диске"),
             qPrintable(recorded_.failures[0]));
    QVERIFY(recorded_.errors.isEmpty());
    // Ended, not cancelled: the window is idle, shows the time and offers the folder.
    QVERIFY(!control<QPushButton>("Cancel2")->isEnabled());
    QVERIFY(control<QPushButton>("FindBut")->isEnabled());
    QVERIFY(control<QLabel>("Label6")->text() != "Затрачено времени:");
    QVERIFY(control<QPushButton>(form_.get(), "OpenDestinationBut")->isVisibleTo(form_.get()));
    QString expected = bigRow == 1 ? QStringLiteral("Скопировано 0 файлов")
                                   : QString::fromStdString(numbered("Скопировано ", bigRow - 1));
    if (bigRow > 1) {
        expected += bigRow - 1 == 1 ? " файл" : bigRow - 1 < 5 ? " файла" : " файлов";
    }
    expected += "; Не обработано: 1";
    if (notDone > 0) {
        expected += QStringLiteral("; Не сделано: %1; Сортировка остановлена: Нет места на диске")
                        .arg(notDone);
    }
    QCOMPARE(control<QLabel>("Label4")->text(), expected);
    int arrived = 0;
    for (int i = 0; i < kSmall; ++i) {
        arrived += exists(disk->path() + "/2006/" + numbered("f", i, ".jpg")) ? 1 : 0;
    }
    QCOMPARE(arrived, bigRow - 1);
}

// Supplies main(). The class is declared in this .cpp with Q_OBJECT, so the moc output has to be
// included below it.
QTEST_MAIN(TestSortCommand)
#include "test_sort_command.moc"
