// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's choices across two starts, in a configuration folder of the test's own; a
// first start without one is the program's own start.
#include "tests/support/gui_fixture.h"

#include "forms/radio_group.h"
#include "forms/remembered_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using namespace brelk;
using namespace brelk::testing;

namespace {

// What a start shows, as text, to compare two starts by.
QStringList choicesOf(const TForm1& form) {
    return {control<QLineEdit>(form, "Edit2")->text(),
            control<QLineEdit>(form, "Edit1")->text(),
            control<QComboBox>(form, "ComboBox1")->currentText(),
            QString::number(control<RadioGroup>(form, "RadioGroup1")->itemIndex()),
            QString::number(control<RadioGroup>(form, "RadioGroup2")->itemIndex()),
            QString::number(control<QComboBox>(form, "LayoutBox")->currentIndex()),
            QString::number(control<QCheckBox>(form, "MonthChk")->isChecked()),
            QString::number(control<QCheckBox>(form, "DayChk")->isChecked()),
            QString::number(control<QCheckBox>(form, "SkipIdenticalChk")->isChecked()),
            QString::number(control<QCheckBox>(form, "SkipClutterChk")->isChecked()),
            QString::number(control<QCheckBox>(form, "EjectChk")->isChecked())};
}

// "Часы камеры" as its dialog shows them: days, hours, minutes, the day's start. `set`: typed
// there first and taken with OK. The dialog opens under the date-taken rule only.
QStringList cameraClock(TForm1& form, const QStringList& set = {}) {
    auto* rule = control<RadioGroup>(form, "RadioGroup1");
    // Kept so that the rule can be put back before returning. Reading the clock then leaves
    // RadioGroup1 as it was, and a later choicesOf() still sees the caller's own rule.
    const int was = rule->itemIndex();
    rule->setItemIndex(3);
    // The click has to return with the dialog still open, because the dialog is looked up and
    // filled in from here.
    control<QPushButton>(form, "ClockBut")->click();
    auto* dialog = form.findChild<QDialog*>(QStringLiteral("CameraClockDialog"));
    if (dialog == nullptr) {
        // One entry never equals the four that callers compare with, so a missing dialog fails
        // their comparison with a readable text instead of a null pointer being followed below.
        return {QStringLiteral("no dialog")};
    }
    auto* days = control<QSpinBox>(*dialog, "ShiftDaysSpin");
    auto* hours = control<QSpinBox>(*dialog, "ShiftHoursSpin");
    auto* minutes = control<QSpinBox>(*dialog, "ShiftMinutesSpin");
    auto* start = control<QTimeEdit>(*dialog, "DayStartEdit");
    // `set` holds either nothing or all four entries in the order shown, since they are indexed
    // without a check of the length.
    if (!set.isEmpty()) {
        days->setValue(set[0].toInt());
        hours->setValue(set[1].toInt());
        minutes->setValue(set[2].toInt());
        start->setTime(QTime::fromString(set[3], QStringLiteral("HH:mm")));
    }
    // Read from the widgets after any typing and before the dialog closes. A spin box limits a
    // value to its range, so a number it can't hold comes back changed and the caller's comparison
    // notices.
    const QStringList shown{QString::number(days->value()), QString::number(hours->value()),
                            QString::number(minutes->value()),
                            start->time().toString(QStringLiteral("HH:mm"))};
    auto* buttons = control<QDialogButtonBox>(*dialog, "ClockButtons");
    buttons->button(set.isEmpty() ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok)->click();
    // Carries out pending deleteLater() calls now. A dialog still waiting for deletion would
    // remain a child of the form, and the next call's findChild() could return it instead of the
    // new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rule->setItemIndex(was);
    return shown;
}

} // namespace

// Each test plays one or more starts of the program through start(), all on the one configuration
// file. What passes from one start to the next goes through that file, which a test fills with
// saveSettings() or writes itself with QSettings.
class TestRememberedSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void firstStartIsTheProgramsOwn();
    void choicesComeBackOnTheNextStart();
    void placeOffEveryScreenIsLeftAside_data();
    void placeOffEveryScreenIsLeftAside();
    void valuesTheWindowCannotShowAreLeftAside();

private:
    std::unique_ptr<TForm1> start();
    // The path follows Qt's layout on Unix: a folder below XDG_CONFIG_HOME, then a .conf file in
    // INI format. That is why the tests can open it directly with QSettings::IniFormat.
    QString configFile() const { return config_.path() + "/brelk/brelk.conf"; }

    QTemporaryDir config_;
    Recorded recorded_;
};

void TestRememberedSettings::initTestCase() {
    // Before the first QSettings, which reads the folder once.
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

void TestRememberedSettings::init() {
    // Runs before each test function and each data row, so none sees settings left by the one
    // before. On a missing file remove() only returns false, which is fine here.
    QFile::remove(configFile());
}

// Clears the shared record, builds a window and restores the settings into it. A bare
// makeMainWindow() call, without the restoring, gives the tests their measure of the program's own
// state.
std::unique_ptr<TForm1> TestRememberedSettings::start() {
    recorded_ = {};
    auto form = makeMainWindow(recorded_);
    restoreSettings(*form);
    return form;
}

void TestRememberedSettings::firstStartIsTheProgramsOwn() {
    const auto remembered = start();
    // Built without restoreSettings(), so equality with `remembered` shows that restoring from no
    // file changes nothing.
    const auto plain = makeMainWindow(recorded_);
    QCOMPARE(choicesOf(*remembered), choicesOf(*plain));
    QCOMPARE(remembered->geometry(), plain->geometry());
    QCOMPARE(control<QLineEdit>(*remembered, "Edit2")->text(), QStringLiteral("НЕ ВЫБРАНА"));
    QVERIFY(!control<QCheckBox>(*remembered, "SkipClutterChk")
                 ->isChecked()); // every file sorted, as described
    QVERIFY(!control<QCheckBox>(*remembered, "EjectChk")->isChecked()); // no disk ejected
    // Dates taken as the camera wrote them, a day from midnight.
    QCOMPARE(cameraClock(*remembered), (QStringList{"0", "0", "0", "00:00"}));
    QVERIFY(!QFile::exists(configFile())); // reading made no file
}

void TestRememberedSettings::choicesComeBackOnTheNextStart() {
    TestTree tree;
    // A folder whose name is not UTF-8 comes back by its bytes.
    const std::string search = tree.folder("photos\xE9");
    const std::string sort = tree.folder("Sorted");
    QStringList chosen;
    QRect place;
    {
        // The block destroys this window before the second start, so the choices can return only
        // through what saveSettings() wrote.
        const auto form = start();
        form->setSearchFolder(search);
        form->setSortFolder(sort);
        control<QComboBox>(*form, "ComboBox1")->setEditText(QStringLiteral("*.jpg;*.mp4"));
        // Indexes 3, 1 and 2 for the two groups and the layout all differ from the 0 that a window
        // falls back to, so a choice that was not restored shows up in the comparison.
        control<RadioGroup>(*form, "RadioGroup1")->setItemIndex(3);
        control<RadioGroup>(*form, "RadioGroup2")->setItemIndex(1);
        control<QComboBox>(*form, "LayoutBox")->setCurrentIndex(2);
        control<QCheckBox>(*form, "MonthChk")->setChecked(true);
        control<QCheckBox>(*form, "DayChk")->setChecked(true);
        control<QCheckBox>(*form, "SkipIdenticalChk")->setChecked(true);
        control<QCheckBox>(*form, "SkipClutterChk")->setChecked(true);
        control<QCheckBox>(*form, "EjectChk")->setChecked(true);
        // Sets the clock and checks in the same call that the dialog took all four values
        // unchanged. The shift is negative in each of its parts.
        QCOMPARE(cameraClock(*form, {"-2", "-3", "-30", "03:15"}),
                 (QStringList{"-2", "-3", "-30", "03:15"}));
        form->resize(800, 600);
        form->move(40, 30);
        chosen = choicesOf(*form);
        // Taken from the window after the move and resize, not from the numbers asked for, so a
        // limit applied by the window does not fail the test. pos() includes the window frame,
        // matching move().
        place = QRect(form->pos(), form->size());
        saveSettings(*form);
    }
    QVERIFY(QFile::exists(configFile()));
    const auto again = start();
    QCOMPARE(choicesOf(*again), chosen);
    QCOMPARE(again->searchFolderBytes(), search);
    QCOMPARE(again->sortFolderBytes(), sort);
    QCOMPARE(cameraClock(*again), (QStringList{"-2", "-3", "-30", "03:15"}));
    // The three negative parts share one leading sign in the file: -2 days, -3 hours and -30
    // minutes become "-2d3h30m".
    QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("clockShift").toString(),
             QStringLiteral("-2d3h30m")); // as --shift writes it
    QCOMPARE(QRect(again->pos(), again->size()), place);
}

void TestRememberedSettings::placeOffEveryScreenIsLeftAside_data() {
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<bool>("used");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("on the screen") << screen.topLeft() + QPoint(10, 10) << true;
    // QRect::right() is left + width - 1. On a screen 800 pixels wide starting at 0 it is 799, so
    // the window's corner is at x = 599 here, still on the screen, and at x = 849 in the next row,
    // past the edge.
    QTest::newRow("hanging over the right edge") << QPoint(screen.right() - 200, 10) << true;
    QTest::newRow("right of every screen") << QPoint(screen.right() + 50, 10) << false;
    QTest::newRow("above every screen") << QPoint(10, screen.top() - 300) << false;
    QTest::newRow("far away") << QPoint(-20000, 20000) << false;
}

void TestRememberedSettings::placeOffEveryScreenIsLeftAside() {
    QFETCH(QPoint, place);
    QFETCH(bool, used);
    {
        // QSettings writes its changes out at the latest when destroyed, so the block has to end
        // before start() reads the file.
        QSettings settings(configFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("position"), place);
    }
    const auto form = start();
    // Where a window goes when nothing is restored, which is the place expected for every row with
    // `used` false.
    const QPoint own = makeMainWindow(recorded_)->pos();
    QCOMPARE(form->pos(), used ? place : own);
}

void TestRememberedSettings::valuesTheWindowCannotShowAreLeftAside() {
    {
        // All the unusable values are stored together, so the window must pass over each of them
        // and still come up: indexes out of range, an unknown word, a tiny size, a shift that is
        // no duration and an hour past 23.
        QSettings settings(configFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("rule"), 7);
        settings.setValue(QStringLiteral("layout"), -1);
        settings.setValue(QStringLiteral("mode"), QStringLiteral("sideways"));
        settings.setValue(QStringLiteral("size"), QSize(10, 10));
        settings.setValue(QStringLiteral("clockShift"), QStringLiteral("an hour"));
        settings.setValue(QStringLiteral("dayStart"), QStringLiteral("25:00"));
    }
    const auto form = start();
    QCOMPARE(control<RadioGroup>(*form, "RadioGroup1")->itemIndex(), 0);
    QCOMPARE(control<QComboBox>(*form, "LayoutBox")->currentIndex(), 0);
    QCOMPARE(control<RadioGroup>(*form, "RadioGroup2")->itemIndex(), 0);
    // Only the lower bound is checked, as the stored width of 10 must not win but the window's own
    // width is not fixed here.
    QVERIFY(form->width() >= form->minimumWidth());
    QCOMPARE(cameraClock(*form), (QStringList{"0", "0", "0", "00:00"}));
}

QTEST_MAIN(TestRememberedSettings)
#include "test_remembered_settings.moc"
