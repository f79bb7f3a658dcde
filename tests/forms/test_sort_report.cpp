// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a sort in the real window: its counts in the status line, and "Отчёт" with every
// failed file, also those whose box the person had silenced, copied and saved.
#include "tests/support/gui_test.h"

#include "forms/radio_group.h"
#include "forms/sort_report_window.h"
#include "tests/support/media_fixtures.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <unistd.h>

using namespace brelk;
using namespace brelk::testing;

// Checks what the main window says once a sort has ended, in its Label4 line and in the report
// window behind ReportBut. Failures are made by sortWithGone, which lists files, deletes some of
// them from the disk and only then sorts; openReport presses the button and gives the window to
// read. form_ and recorded_ come from GuiTest, and recorded_ gathers the texts a person would have
// met in boxes. init runs before each test and puts in failure boxes that answer by themselves,
// for which form_ must already be there.
class TestSortReport : public GuiTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartShowsNoReport();
    void reportListsFailuresWhoseBoxWasSilenced();
    void reportIsCopiedAndSaved();
    void savingToAFolderThatIsGoneSaysSo();
    void reportNotesFilesWithoutADateTaken();

private:
    // Lists the files `names` of src, removes `gone` of them, then sorts them into dst.
    void sortWithGone(const QStringList& names, const QStringList& gone);
    SortReportWindow* openReport();

    std::unique_ptr<TestTree> dir_;
};

void TestSortReport::init() {
    dir_ = std::make_unique<TestTree>();
    QVERIFY(dir_->isValid());
    GuiTest::init();
    // Every failure box is answered "don't show again".
    form_->setTransferWindows(
        std::make_unique<TransferWindows>(form_.get(), [this](const QString& text) {
            // The text is kept before the answer is given, so the length of recorded_.failures
            // tells how many boxes came up.
            recorded_.failures << text;
            return FailureAnswer::StopAsking;
        }));
}

void TestSortReport::cleanup() {
    // GuiTest's teardown goes first, while the folders the window worked in are still there.
    GuiTest::cleanup();
    dir_.reset();
}

// Files left in src by an earlier call are listed and sorted again, so a second call in one test
// sorts more than its `names`.
void TestSortReport::sortWithGone(const QStringList& names, const QStringList& gone) {
    for (const QString& name : names) {
        QVERIFY(dir_->file("src/" + name.toStdString(), "data"));
    }
    control<QLineEdit>("Edit2")->setText(QString::fromStdString(dir_->path("src")));
    control<QComboBox>("ComboBox1")->setEditText("*.*");
    clickAndRun(control<QPushButton>("FindBut"));
    // The search has to be over before files go: one removed earlier would not be listed, and so
    // could not fail in the sort.
    for (const QString& name : gone) {
        // A name in `gone` that was never made in src fails here, not later as a puzzling count.
        QCOMPARE(::unlink(dir_->path("src/" + name.toStdString()).c_str()), 0);
    }
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dir_->path("dst")));
    clickAndRun(control<QToolButton>("SortBut"));
}

// Gives nullptr when the button is hidden or no visible report window comes of the press. QVERIFY
// can't stand here, as it returns without a value, so the callers check the pointer.
SortReportWindow* TestSortReport::openReport() {
    QPushButton* report = control<QPushButton>(form_.get(), "ReportBut");
    if (!report->isVisible()) {
        return nullptr;
    }
    QTest::mouseClick(report, Qt::LeftButton);
    auto* window = form_->findChild<SortReportWindow*>();
    // Being found is not enough: a report window that was closed may still be a child of the form.
    return window != nullptr && window->isVisible() ? window : nullptr;
}

void TestSortReport::firstStartShowsNoReport() {
    QVERIFY(!control<QPushButton>(form_.get(), "ReportBut")->isVisible());
    QCOMPARE(control<QLabel>("Label4")->text(), " Статус сортировки");
}

void TestSortReport::reportListsFailuresWhoseBoxWasSilenced() {
    // Four files are listed and three removed, so b.jpg alone is copied: 1 copied, 3 not
    // processed.
    sortWithGone({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, {"a.jpg", "c.jpg", "d.jpg"});
    QCOMPARE(recorded_.failures.size(), 1); // the first box said "don't show again"
    QCOMPARE(control<QLabel>("Label4")->text(), "Скопировано 1 файл; Не обработано: 3");
    SortReportWindow* window = openReport();
    QVERIFY(window != nullptr);
    const QString text = control<QPlainTextEdit>(window, "ReportText")->toPlainText();
    for (const char* name : {"a.jpg", "c.jpg", "d.jpg"}) {
        const QString line = QString::fromStdString(dir_->path("src/") + name);
        // An entry is the file's full path, then the reason on a line of its own, four spaces in.
        QVERIFY2(text.contains(line + "\n    Файл не найден"), qPrintable(text));
    }
    QVERIFY(!text.contains("b.jpg"));

    // The next sort (b.jpg, copied before, and e.jpg) renews the report in the window left open.
    sortWithGone({"e.jpg"}, {});
    QCOMPARE(control<QLabel>("Label4")->text(), "Скопировано 2 файла");
    // The whole text is compared, so that nothing of the three earlier failures may linger;
    // `window` is still the pointer from the first press.
    QCOMPARE(control<QPlainTextEdit>(window, "ReportText")->toPlainText(),
             "Скопировано 2 файла\n\nОшибок нет\n");
}

void TestSortReport::reportIsCopiedAndSaved() {
    sortWithGone({"a.jpg", "b.jpg"}, {"a.jpg"});
    SortReportWindow* window = openReport();
    QVERIFY(window != nullptr);
    // One text serves for both the clipboard and the file: the summary, a blank line, then the
    // entry of the one failed file.
    const std::string expected = "Скопировано 1 файл; Не обработано: 1\n\n" +
                                 dir_->path("src/a.jpg") + "\n    Файл не найден\n";
    QTest::mouseClick(control<QPushButton>(window, "CopyBut"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(expected));

    const std::string saved = dir_->path("report.txt");
    // The asker answers in place of a file dialog, which would wait for a person. It refers to
    // `saved`, which lives until the test ends.
    window->setSavePathAsker([&](QWidget*) { return QString::fromStdString(saved); });
    QTest::mouseClick(control<QPushButton>(window, "SaveBut"), Qt::LeftButton);
    QCOMPARE(readFile(saved), expected);
    // A dialog left with "Cancel" saves nothing.
    window->setSavePathAsker([](QWidget*) { return QString(); });
    // Other contents go into the file first: a save that went ahead in spite of the empty path
    // could not leave "kept" there by chance.
    QVERIFY(writeFile(saved, "kept"));
    QTest::mouseClick(control<QPushButton>(window, "SaveBut"), Qt::LeftButton);
    QCOMPARE(readFile(saved), std::string("kept"));
    QVERIFY(recorded_.errors.isEmpty());
}

void TestSortReport::savingToAFolderThatIsGoneSaysSo() {
    sortWithGone({"a.jpg"}, {});
    SortReportWindow* window = openReport();
    QVERIFY(window != nullptr);
    // Nothing in this test makes the folder "gone", and the tree is new, so the file can't be
    // created.
    const std::string path = dir_->path("gone/report.txt");
    window->setSavePathAsker([&](QWidget*) { return QString::fromStdString(path); });
    QTest::mouseClick(control<QPushButton>(window, "SaveBut"), Qt::LeftButton);
    QCOMPARE(recorded_.errors, QStringList{QString::fromStdString("Не удалось сохранить файл «" +
                                                                  path + "»: Файл не найден")});
}

// Sorted by date taken: the status line counts each source of the dates, and "Отчёт" names the
// file sorted by its modification date for want of one, as a note below "Ошибок нет".
void TestSortReport::reportNotesFilesWithoutADateTaken() {
    // One file for each source of a date: the first carries it inside, the second in its name, the
    // third has neither and falls back to its modification time.
    QVERIFY(dir_->file("src/exif.tif", testing::media::tiffWithDate("2012:09:10 20:52:00", false)));
    QVERIFY(dir_->file("src/IMG_20190714_233000.jpg", "no photo"));
    QVERIFY(dir_->file("src/plain.jpg", "no photo"));
    control<QLineEdit>("Edit2")->setText(QString::fromStdString(dir_->path("src")));
    control<QComboBox>("ComboBox1")->setEditText("*.*");
    clickAndRun(control<QPushButton>("FindBut"));
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    control<QLineEdit>("Edit1")->setText(QString::fromStdString(dir_->path("dst")));
    control<RadioGroup>("RadioGroup1")->setItemIndex(3); // "Дате съёмки"
    clickAndRun(control<QToolButton>("SortBut"));
    // Cut to the label's room, the whole line is in its tooltip.
    const QString whole = control<QLabel>("Label4")->toolTip().isEmpty()
                              ? control<QLabel>("Label4")->text()
                              : control<QLabel>("Label4")->toolTip();
    QCOMPARE(whole, "Скопировано 3 файла; Дата съёмки не найдена у 1 файла: взята дата "
                    "изменения; Дата из имени файла: 1; Дата из EXIF: 1");
    SortReportWindow* window = openReport();
    QVERIFY(window != nullptr);
    const QString text = control<QPlainTextEdit>(window, "ReportText")->toPlainText();
    // The fallback is a note and no failure: "Ошибок нет" still stands above it, and the last
    // check finds that no box came.
    QVERIFY2(text.startsWith("Скопировано 3 файла; Дата съёмки не найдена у 1 файла: взята дата "
                             "изменения; Дата из имени файла: 1; Дата из EXIF: 1\n\nОшибок нет\n"
                             "\nПримечания:\n\n" +
                             QString::fromStdString(dir_->path("src/plain.jpg")) +
                             "\n    Дата съёмки не найдена: взята дата изменения\n"),
             qPrintable(text));
    QVERIFY(!text.contains("exif.tif"));
    QVERIFY(!text.contains("IMG_20190714"));
    QVERIFY(recorded_.failures.isEmpty());
}

QTEST_MAIN(TestSortReport)
#include "test_sort_report.moc"
