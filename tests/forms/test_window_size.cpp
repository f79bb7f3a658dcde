// SPDX-License-Identifier: GPL-3.0-or-later
// The main window at its design size and larger: the results grid, its path column and the
// folder edits take what the window grows; where a window is placed so that it opens whole.
#include "tests/support/gui_test.h"

#include "forms/window_placement.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace brelk;
using namespace brelk::testing;

namespace {

constexpr QSize kDesign(630, 448);

} // namespace

class TestWindowSize : public GuiTest {
    Q_OBJECT
private slots:
    void init();
    void gridAndEditsGrowWithTheWindow_data();
    void gridAndEditsGrowWithTheWindow();
    void pathColumnKeepsWhatTheUserGaveIt();
    void sortTabUsesTheRoom();
    void fittedFrame_data();
    void fittedFrame();

private:
};

void TestWindowSize::init() {
    GuiTest::init();
    QCOMPARE(form_->size(), kDesign);
}

void TestWindowSize::gridAndEditsGrowWithTheWindow_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("design") << kDesign;
    QTest::newRow("wider") << QSize(900, 448);
    QTest::newRow("taller") << QSize(630, 700);
    QTest::newRow("both") << QSize(1000, 720);
}

// What the window gains goes to the grid and the edits, none to an empty band; back at the
// design size everything is where it was.
void TestWindowSize::gridAndEditsGrowWithTheWindow() {
    QFETCH(QSize, size);
    auto* results = control<QGroupBox>(form_.get(), "GroupBox2");
    auto* grid = control<QTableView>(form_.get(), "StringGrid1");
    auto* tab = control<QWidget>(form_.get(), "TabSheet1");
    // Each tab is laid out when it is in front.
    const auto sortEditWidth = [&] {
        control<QTabWidget>("PageControl1")->setCurrentIndex(1);
        QCoreApplication::processEvents();
        const int width = control<QLineEdit>(form_.get(), "Edit1")->width();
        control<QTabWidget>("PageControl1")->setCurrentIndex(0);
        QCoreApplication::processEvents();
        return width;
    };
    const auto measure = [&] {
        const int sortEdit = sortEditWidth();
        return QList<int>{results->height(),
                          tab->height() - results->geometry().bottom() - 1,
                          control<QLineEdit>(form_.get(), "Edit2")->width(),
                          sortEdit,
                          grid->columnWidth(ResultsList::Path),
                          grid->columnWidth(ResultsList::Created),
                          grid->columnWidth(ResultsList::Extension)};
    };
    const QList<int> design = measure();
    QCOMPARE(design[0], 242); // the results box as designed
    QCOMPARE(design[1], 0);   // docked to the tab's bottom
    QCOMPARE(design[2], 537);
    QCOMPARE(design[3], 537);
    // The path column gives the date columns what they need beyond their design.
    QCOMPARE(design[4] + 2 * design[5], 405 + 2 * 58);

    form_->resize(size);
    const int wider = size.width() - kDesign.width();
    const int taller = size.height() - kDesign.height();
    QCOMPARE(measure(), (QList<int>{242 + taller, 0, 537 + wider, 537 + wider, design[4] + wider,
                                    design[5], design[6]}));
    // A reset (a new search, "clear") keeps the grown path column.
    form_->ResetToIdle();
    QCOMPARE(measure()[4], design[4] + wider);

    form_->resize(kDesign);
    QCOMPARE(measure(), design);
}

void TestWindowSize::pathColumnKeepsWhatTheUserGaveIt() {
    auto* grid = control<QTableView>(form_.get(), "StringGrid1");
    const int designed = grid->columnWidth(ResultsList::Path);
    grid->horizontalHeader()->resizeSection(ResultsList::Path, designed - 100);
    form_->resize(kDesign + QSize(150, 0));
    QCOMPARE(grid->columnWidth(ResultsList::Path), designed + 50);
    form_->resize(kDesign);
    QCOMPARE(grid->columnWidth(ResultsList::Path), designed - 100);
}

// Enlarged, the sort tab's status takes the room and its buttons keep to the bottom right corner,
// as far from it as designed; back at the design size everything is where it was.
void TestWindowSize::sortTabUsesTheRoom() {
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    const QStringList names{"GroupBox5",
                            "Label4",
                            "SortBut",
                            "Cancel2",
                            "ReportBut",
                            "PreviewBut",
                            "OpenDestinationBut",
                            "PaceLabel",
                            "SortHint",
                            "LayoutExample",
                            "SkipClutterChk",
                            "RadioGroup1",
                            "ClockBut"};
    const auto measure = [&] {
        QCoreApplication::processEvents();
        QList<QRect> places;
        for (const QString& name : names) {
            places << control<QWidget>(qPrintable(name))->geometry();
        }
        return places;
    };
    const QList<QRect> design = measure();
    QCOMPARE(design[0], QRect(0, 118, 622, 61));
    QCOMPARE(design[2], QRect(369, 220, 120, 33));
    QCOMPARE(design[3], QRect(496, 220, 120, 33));
    QCOMPARE(design[7], QRect(0, 190, 412, 14));
    const QWidget* rest = control<QWidget>("Cancel2")->parentWidget();
    const int designRight = rest->width() - design[3].right();
    const int designBottom = rest->height() - design[3].bottom();

    const QSize grown(1000, 720);
    form_->resize(grown);
    const int wider = grown.width() - kDesign.width();
    const int taller = grown.height() - kDesign.height();
    const QList<QRect> enlarged = measure();
    QCOMPARE(enlarged[0], design[0].adjusted(0, 0, wider, taller));
    QCOMPARE(enlarged[1], design[1].adjusted(0, 0, wider, taller));
    for (int i = 2; i <= 6; ++i) {
        QCOMPARE(enlarged[i], design[i].translated(wider, taller));
    }
    for (int i = 7; i <= 8; ++i) {
        QCOMPARE(enlarged[i], design[i].translated(0, taller).adjusted(0, 0, wider, 0));
    }
    QCOMPARE(enlarged[9], design[9].adjusted(0, 0, wider, 0));
    // The choices stay where they are read first; "Пропускать служебные файлы" keeps its width
    // beside "Часы камеры", whose room it would take.
    for (int i = 10; i <= 12; ++i) {
        QCOMPARE(enlarged[i], design[i]);
    }
    // The buttons keep to the corner: as far from the tab's bottom right as designed.
    QCOMPARE(rest->width() - enlarged[3].right(), designRight);
    QCOMPARE(rest->height() - enlarged[3].bottom(), designBottom);

    form_->resize(kDesign);
    QCOMPARE(measure(), design);
}

void TestWindowSize::fittedFrame_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("fitted");
    const QRect screen(0, 0, 1600, 1000);
    QTest::newRow("on the screen stays")
        << QRect(225, 146, 634, 478) << screen << QRect(225, 146, 634, 478);
    QTest::newRow("design place at scale 2 on 1600x1000")
        << QRect(225, 146, 1268, 956) << QRect(0, 0, 800, 500) << QRect(0, 0, 800, 500);
    QTest::newRow("over the bottom: up just enough")
        << QRect(225, 146, 634, 478) << QRect(0, 0, 1024, 600) << QRect(225, 122, 634, 478);
    QTest::newRow("over the right edge: left just enough")
        << QRect(900, 100, 634, 478) << QRect(0, 0, 1280, 1024) << QRect(646, 100, 634, 478);
    QTest::newRow("above and left of the screen")
        << QRect(-300, -50, 634, 478) << screen << QRect(0, 0, 634, 478);
    QTest::newRow("below a top panel")
        << QRect(225, 0, 634, 478) << QRect(0, 32, 1600, 968) << QRect(225, 32, 634, 478);
    QTest::newRow("a second screen to the right")
        << QRect(3000, 900, 634, 478) << QRect(1600, 0, 1920, 1080) << QRect(2886, 602, 634, 478);
    QTest::newRow("taller than the screen: shortened at the top")
        << QRect(100, 100, 634, 800) << QRect(0, 0, 1024, 600) << QRect(100, 0, 634, 600);
}

void TestWindowSize::fittedFrame() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, fitted);
    QCOMPARE(brelk::fittedFrame(frame, available), fitted);
}

QTEST_MAIN(TestWindowSize)
#include "test_window_size.moc"
