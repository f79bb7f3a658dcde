// SPDX-License-Identifier: GPL-3.0-or-later
// "Предпросмотр" through the real window: enabled with "Сортировать", writes nothing, shows the
// folders and the rows, and starts the sort it showed.
#include "tests/support/gui_test.h"

#include "forms/radio_group.h"
#include "forms/sort_plan_model.h"
#include "forms/sort_preview_window.h"
#include "tests/support/media_fixtures.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

using namespace brelk;
using namespace brelk::testing;

// Drives the preview of a sort through the main window and compares what it shows with what lies
// on disk. A typical test writes files under src, searches them, names dst as the destination,
// clicks PreviewBut and then reads the plan table, the folder tree or the summary of the
// SortPreviewWindow found under the form. The search has to come first, since PreviewBut is
// disabled until there is a list. Init and cleanup give each test its own file tree and run the
// base class's steps inside the tree's lifetime.
class TestSortPreview : public GuiTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enabledExactlyWhenSortIs();
    void aHintSaysWhySortIsOff();
    void showsTheSortAndStartsIt();
    void opensWideWithOneLineRowsAndCounts();
    void showsCardClutterAsSkipped();
    void showsCompanionsUnderTheirPhoto();
    void companionTakesItsPhotosNumber();
    void showsWhereEachDateCameFrom();

private:
    void searchAll();

    std::unique_ptr<TestTree> dir_;
};

// The tree comes before the base's setup, and a failed QVERIFY returns at once, so GuiTest::init()
// isn't reached without a valid tree.
void TestSortPreview::init() {
    dir_ = std::make_unique<TestTree>();
    QVERIFY(dir_->isValid());
    GuiTest::init();
}

// The reverse of init(): the base finishes while the tree still exists, and the tree goes last.
void TestSortPreview::cleanup() {
    GuiTest::cleanup();
    dir_.reset();
}

// Files under src have to be written before this call, because the list is built from what the
// search finds then. The callers look at the buttons and open the preview right after it, so they
// count on the search being over when clickAndRun returns.
void TestSortPreview::searchAll() {
    control<QLineEdit>("Edit2")->setText(QString::fromStdString(dir_->path("src")));
    control<QComboBox>("ComboBox1")->setEditText("*.*");
    clickAndRun(control<QPushButton>("FindBut"));
}

// Follows both buttons through a whole round: off before a search, on with a list, the preview off
// while the sort runs, and both off once the list has been used up.
void TestSortPreview::enabledExactlyWhenSortIs() {
    QPushButton* preview = control<QPushButton>(form_.get(), "PreviewBut");
    QVERIFY(!preview->isEnabled()); // a first start: no list yet
    QVERIFY(dir_->file("src/a.jpg", "A"));
    searchAll();
    QVERIFY(control<QToolButton>("SortBut")->isEnabled());
    QVERIFY(preview->isEnabled());
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dir_->path("dst")));
    bool enabledDuringSort = true;
    // Queued before the click, the lambda runs when the form's events are next handled, inside
    // clickAndRun, and so samples the button in mid-sort. The flag starts as true, so a lambda
    // that never ran would fail the check below instead of passing it.
    QMetaObject::invokeMethod(
        form_.get(), [&] { enabledDuringSort = preview->isEnabled(); }, Qt::QueuedConnection);
    clickAndRun(control<QToolButton>("SortBut"));
    QVERIFY(!enabledDuringSort);
    QVERIFY(!control<QToolButton>("SortBut")->isEnabled());
    QVERIFY(!preview->isEnabled());
}

// Before a search (after "clear", after a sort) a line in the pace's place says why
// "Сортировать" and "Предпросмотр" are off; with a list, and while a sort runs, it is gone.
void TestSortPreview::aHintSaysWhySortIsOff() {
    // The checks use isHidden(), which tells whether the label itself was hidden. isVisible()
    // would also be false whenever its tab page isn't in front.
    QLabel* hint = control<QLabel>(form_.get(), "SortHint");
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QVERIFY(!hint->isHidden());
    QVERIFY(hint->text().contains(QStringLiteral("после поиска")));
    QVERIFY(dir_->file("src/a.jpg", "A"));
    searchAll();
    QVERIFY(hint->isHidden());
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dir_->path("dst")));
    // Starts with the value that fails, as in enabledExactlyWhenSortIs(): the check passes only if
    // the queued lambda really ran and found the hint hidden.
    bool shownDuringSort = true;
    QMetaObject::invokeMethod(
        form_.get(), [&] { shownDuringSort = !hint->isHidden(); }, Qt::QueuedConnection);
    clickAndRun(control<QToolButton>("SortBut"));
    QVERIFY(!shownDuringSort);
    // The list is done with: a new search comes first again. Beside the way to the destination,
    // not over it.
    QVERIFY(!control<QToolButton>("SortBut")->isEnabled());
    QVERIFY(!hint->isHidden());
    // geometry() is in the parent's coordinates, so this comparison holds only while the label and
    // the button share a parent.
    QVERIFY(!hint->geometry().intersects(control<QPushButton>("OpenDestinationBut")->geometry()));
    form_->clearClick();
    QVERIFY(!hint->isHidden());
}

// Wide enough for the file and its destination whole, one line of text a row, and the counts
// below the table.
void TestSortPreview::opensWideWithOneLineRowsAndCounts() {
    // A folder name of 60 letters makes the source paths long, so the two columns can't fit the
    // 300 pixels set below and the window has to grow.
    const std::string deep = "src/" + std::string(60, 'd') + "/";
    QVERIFY(dir_->file(deep + "a.jpg", "1"));
    QVERIFY(dir_->file(deep + "b.jpg", "2"));
    QVERIFY(dir_->file("dst/jpg/b.jpg", "2")); // an identical twin
    searchAll();
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dir_->path("dst")));
    // By extension, b.jpg is bound for dst/jpg/b.jpg, just where its twin lies. Another grouping
    // would send it elsewhere, and the summary's count of identical files would change.
    control<RadioGroup>("RadioGroup1")->setItemIndex(2); // by extension
    control<QCheckBox>("SkipIdenticalChk")->setChecked(true);
    QTest::mouseClick(control<QPushButton>(form_.get(), "PreviewBut"), Qt::LeftButton);
    auto* window = form_->findChild<SortPreviewWindow*>();
    QVERIFY(window != nullptr && window->isVisible());
    // Made narrow, it widens again with the next plan: until both columns are whole, or as far
    // as its screen reaches.
    window->resize(300, 300);
    // The pointer found after the first click is used again after this one, so the window has to
    // be kept and refilled, not replaced by a new one.
    QTest::mouseClick(control<QPushButton>(form_.get(), "PreviewBut"), Qt::LeftButton);
    QTableView* table = control<QTableView>(window, "PlanTable");
    const int columns = table->columnWidth(0) + table->columnWidth(1);
    const int screen = window->screen()->availableGeometry().width();
    QVERIFY2(table->viewport()->width() >= columns || window->frameGeometry().width() >= screen,
             qPrintable(QStringLiteral("%1 < %2, window %3 of %4")
                            .arg(table->viewport()->width())
                            .arg(columns)
                            .arg(window->frameGeometry().width())
                            .arg(screen)));
    // Four pixels of slack over one line's height: a row wrapped to two lines would be far taller.
    QVERIFY(table->rowHeight(0) <= table->fontMetrics().height() + 4);
    // a.jpg is the one to copy and b.jpg the identical one, so the two counts add up to the two
    // files found.
    QCOMPARE(control<QLabel>(window, "PlanSummary")->text(),
             QStringLiteral("К копированию: 1, одинаковых к пропуску: 1, остаются на месте: 0, "
                            "не удастся: 0"));
}

void TestSortPreview::showsTheSortAndStartsIt() {
    QVERIFY(dir_->file("src/a/x.jpg", "1"));
    QVERIFY(dir_->file("src/b/x.jpg", "2"));
    QVERIFY(dir_->file("src/c.png", "3"));
    // Makes dst/jpg exist beforehand, so the tree can show a known folder beside a new one. It
    // isn't part of the sort and must not be counted.
    QVERIFY(dir_->file("dst/jpg/old.jpg", "0"));
    searchAll();
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dir_->path("dst")));
    control<RadioGroup>("RadioGroup1")->setItemIndex(2); // by extension
    QTest::mouseClick(control<QPushButton>(form_.get(), "PreviewBut"), Qt::LeftButton);
    auto* window = form_->findChild<SortPreviewWindow*>();
    QVERIFY(window != nullptr && window->isVisible());
    QVERIFY(!exists(dir_->path("dst/png"))); // nothing written

    QAbstractItemModel* rows = control<QTableView>(window, "PlanTable")->model();
    QCOMPARE(rows->rowCount(), 3);
    QStringList destinations;
    for (int row = 0; row < rows->rowCount(); ++row) {
        // Cuts the root and the five characters of "/dst/", so "<root>/dst/jpg/x.jpg" becomes
        // "jpg/x.jpg".
        destinations << rows->index(row, 1).data().toString().mid(dir_->rootText().size() + 5);
    }
    // Sorting frees the check from the row order and from which x.jpg gets the number. "x (2).jpg"
    // comes before "x.jpg" because a space sorts before a dot.
    destinations.sort();
    QCOMPARE(destinations, (QStringList{"jpg/x (2).jpg", "jpg/x.jpg", "png/c.png"}));

    // Below the base: "jpg" there already with 2 files to come, "png" new with 1.
    QTreeWidget* tree = control<QTreeWidget>(window, "FolderTree");
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* base = tree->topLevelItem(0);
    // The base's total covers its subfolders: 2 for jpg and 1 for png.
    QCOMPARE(base->text(1), "3");
    QCOMPARE(base->childCount(), 2);
    QCOMPARE(base->child(0)->text(0), "jpg");
    QCOMPARE(base->child(0)->text(1), "2");
    QCOMPARE(base->child(0)->text(2), "");
    QCOMPARE(base->child(1)->text(0), "png");
    QCOMPARE(base->child(1)->text(1), "1");
    QCOMPARE(base->child(1)->text(2), "новая");

    QTest::mouseClick(control<QPushButton>(window, "StartSortBut"), Qt::LeftButton);
    // Delivers the calls queued for SortBut at once, so the sort asked for by the preview has run
    // before the files and the label are checked.
    QCoreApplication::sendPostedEvents(control<QToolButton>("SortBut"), QEvent::MetaCall);
    QVERIFY(!window->isVisible());
    QCOMPARE(readFile(dir_->path("dst/png/c.png")), std::string("3"));
    QVERIFY(exists(dir_->path("dst/jpg/x.jpg")));
    QVERIFY(exists(dir_->path("dst/jpg/x (2).jpg")));
    QCOMPARE(control<QLabel>("Label4")->text(), "Скопировано 3 файла");
}

// With "Пропускать служебные файлы", a card's leftovers are rows of their own, going nowhere.
void TestSortPreview::showsCardClutterAsSkipped() {
    QVERIFY(dir_->file("src/DCIM/IMG_0001.JPG", "1"));
    QVERIFY(dir_->file("src/DCIM/._IMG_0001.JPG", "2"));
    searchAll();
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dir_->path("dst")));
    control<QCheckBox>("SkipClutterChk")->setChecked(true);
    QTest::mouseClick(control<QPushButton>(form_.get(), "PreviewBut"), Qt::LeftButton);
    auto* window = form_->findChild<SortPreviewWindow*>();
    QVERIFY(window != nullptr && window->isVisible());
    QAbstractItemModel* rows = control<QTableView>(window, "PlanTable")->model();
    QCOMPARE(rows->rowCount(), 2);
    QMap<QString, QStringList> shown;
    for (int row = 0; row < rows->rowCount(); ++row) {
        // Keyed by the bare file name, so the checks don't depend on the order of the rows.
        shown[rows->index(row, 0).data().toString().section('/', -1)] =
            QStringList{rows->index(row, SortPlanModel::Destination).data().toString(),
                        rows->index(row, SortPlanModel::Note).data().toString()};
    }
    QCOMPARE(shown["._IMG_0001.JPG"], (QStringList{"", "Пропускается: служебный файл"}));
    QVERIFY(shown["IMG_0001.JPG"].at(0).endsWith("/IMG_0001.JPG"));
    QCOMPARE(shown["IMG_0001.JPG"].at(1), "");
    // The skipped file has a row in the table but adds nothing to the folder's count.
    QCOMPARE(control<QTreeWidget>(window, "FolderTree")->topLevelItem(0)->text(1), "1");
}

// With "Спутники со снимком", a companion listed before its photo comes right under it, into
// its folder, with a note naming it.
void TestSortPreview::showsCompanionsUnderTheirPhoto() {
    QVERIFY(dir_->file("src/P1.JPG", "twin", 1167739200)); // 2007
    QVERIFY(dir_->file("src/P1.RW2", "raw", 1161691200));  // 2006
    searchAll();
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dir_->path("dst")));
    control<QCheckBox>("CompanionsChk")->setChecked(true);
    QTest::mouseClick(control<QPushButton>(form_.get(), "PreviewBut"), Qt::LeftButton);
    auto* window = form_->findChild<SortPreviewWindow*>();
    QVERIFY(window != nullptr && window->isVisible());
    QAbstractItemModel* rows = control<QTableView>(window, "PlanTable")->model();
    QCOMPARE(rows->rowCount(), 2);
    QVERIFY(rows->index(0, 0).data().toString().endsWith("/P1.RW2"));
    QVERIFY(rows->index(1, 0).data().toString().endsWith("/P1.JPG"));
    // By its own time P1.JPG would belong to 2007. Landing in 2006 shows that it follows the date
    // of P1.RW2.
    QVERIFY(rows->index(1, SortPlanModel::Destination).data().toString().endsWith("2006/P1.JPG"));
    QCOMPARE(rows->index(1, SortPlanModel::Note).data().toString(), "Спутник P1.RW2");
}

// A photo whose name is taken takes its companion to its "(n)"; where that name is taken too,
// the companion gets a free name of its own, and the note says so.
void TestSortPreview::companionTakesItsPhotosNumber() {
    QVERIFY(dir_->file("src/P1.JPG", "twin", 1167739200)); // 2007
    QVERIFY(dir_->file("src/P1.RW2", "raw", 1161691200));  // 2006
    // Same name but other content, so P1.RW2 can't be taken for a copy already there and has to
    // get a number.
    QVERIFY(dir_->file("dst/2006/P1.RW2", "another raw"));
    searchAll();
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dir_->path("dst")));
    control<QCheckBox>("CompanionsChk")->setChecked(true);
    // Makes a fresh plan on each call and returns two strings a row, the destination and the note.
    // QVERIFY can't be used in a lambda that returns a value, so a missing window gives an empty
    // list, which fails the caller's QCOMPARE. Closing the window at the end means that the next
    // call finds it visible only if the new click opened it.
    const auto shown = [this] {
        QTest::mouseClick(control<QPushButton>(form_.get(), "PreviewBut"), Qt::LeftButton);
        auto* window = form_->findChild<SortPreviewWindow*>();
        QStringList rows;
        if (window == nullptr || !window->isVisible()) {
            return rows;
        }
        QAbstractItemModel* plan = control<QTableView>(window, "PlanTable")->model();
        for (int row = 0; row < plan->rowCount(); ++row) {
            // Keeps the last two parts of the path: ".../dst/2006/P1 (2).RW2" becomes "2006/P1
            // (2).RW2".
            rows << plan->index(row, SortPlanModel::Destination).data().toString().section('/', -2)
                 << plan->index(row, SortPlanModel::Note).data().toString();
        }
        window->close();
        return rows;
    };
    // dst/2006/P1.JPG is free here, yet the companion still takes "(2)" to keep the same base name
    // as its photo.
    QCOMPARE(shown(), (QStringList{"2006/P1 (2).RW2", "", "2006/P1 (2).JPG", "Спутник P1.RW2"}));
    // Now the companion's numbered name is taken as well. The photo keeps "(2)" instead of both
    // moving on to "(3)", and the companion falls back to P1.JPG, which is still free.
    QVERIFY(dir_->file("dst/2006/P1 (2).JPG", "another twin"));
    QCOMPARE(shown(), (QStringList{"2006/P1 (2).RW2", "", "2006/P1.JPG",
                                   "Спутник P1.RW2; Имя по снимку у спутника уже занято: дано "
                                   "своё свободное имя"}));
}

// A column says where each row's date came from, by the sort's rule.
void TestSortPreview::showsWhereEachDateCameFrom() {
    // One file for each source: a date in the metadata, a date in the name of a file whose content
    // holds none, and a file with neither, which leaves its modification time.
    QVERIFY(dir_->file("src/exif.tif", testing::media::tiffWithDate("2012:09:10 20:52:00", false)));
    QVERIFY(dir_->file("src/IMG_20190714_233000.jpg", "no photo"));
    QVERIFY(dir_->file("src/plain.jpg", "no photo"));
    searchAll();
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dir_->path("dst")));
    // Plans anew on each call, so it picks up the radio button set just before. As in
    // companionTakesItsPhotosNumber(), a missing window shows up as an empty result, here a map
    // that can't equal the expected one.
    const auto shownSources = [this] {
        QTest::mouseClick(control<QPushButton>(form_.get(), "PreviewBut"), Qt::LeftButton);
        auto* window = form_->findChild<SortPreviewWindow*>();
        QMap<QString, QString> shown;
        if (window == nullptr || !window->isVisible()) {
            return shown;
        }
        QAbstractItemModel* rows = control<QTableView>(window, "PlanTable")->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            shown[rows->index(row, SortPlanModel::Source).data().toString().section('/', -1)] =
                rows->index(row, SortPlanModel::DateFrom).data().toString();
        }
        window->close();
        return shown;
    };
    control<RadioGroup>("RadioGroup1")->setItemIndex(3); // "Дате съёмки"
    QMap<QString, QString> expected{{"exif.tif", "EXIF"},
                                    {"IMG_20190714_233000.jpg", "имя файла"},
                                    {"plain.jpg", "дата изменения"}};
    QCOMPARE(shownSources(), expected);
    // By modification time, the dates in the metadata and in the name must be passed over, so the
    // same three files now all name one source.
    control<RadioGroup>("RadioGroup1")->setItemIndex(0); // "Дате изменения"
    expected = {{"exif.tif", "дата изменения"},
                {"IMG_20190714_233000.jpg", "дата изменения"},
                {"plain.jpg", "дата изменения"}};
    QCOMPARE(shownSources(), expected);
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here as
// well; without it the test wouldn't link.
QTEST_MAIN(TestSortPreview)
#include "test_sort_preview.moc"
