// SPDX-License-Identifier: GPL-3.0-or-later
// "Поиск", "Отмена" and "clear" through the real window, over a tree in a temporary folder.
#include "tests/support/gui_test.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "forms/sort_report_window.h"

#include <map>
#include <unistd.h>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace brelk;
using namespace brelk::testing;

// The tests share one tree, built once and only read. Tests that need unusual files make their own
// folder beside it, so the file counts expected of the shared tree stay valid in whatever order
// they run.
class TestSearchCommand : public GuiTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchListsTheTree();
    void searchInDefaultStateFindsNothing();
    void appendAccumulatesWithoutDuplicates();
    void appendToEmptyListFillsRowOne();
    void freshSearchShowsKeptTextsOfOldRowsOnlyUntilWritten();
    void cancelDuringScan();
    void clearDuringScan();
    void statusColourAfterSearch();
    void datesAreLocalAndFourDigitYears();
    void timesBeyondTheYearsOfADateTextReadBack();
    void closingTheWindowStopsTheScan();
    void nonUtf8NameShownWithReplacementKeptAsBytes();
    void unreadFolderShownInStatusAndReport();

private:
    void search(const QString& folder, const QString& pattern);
    QStringList listedPaths() const;

    QTemporaryDir dir_;
    // The path of dir_ as bytes, for system calls and for names that a QString could not carry
    // unchanged.
    std::string root_;
};

// QDir can't remove names that are no UTF-8, nor paths past PATH_MAX; rm can.
void TestSearchCommand::cleanupTestCase() {
    // execute() waits for rm and returns its exit code, so a folder that could not be removed
    // fails the run.
    QCOMPARE(QProcess::execute("rm", {"-rf", dir_.path()}), 0);
}

void TestSearchCommand::initTestCase() {
    QVERIFY(dir_.isValid());
    root_ = bytes(dir_.path());
    // tree/: a.jpg, b.txt, sub1/c.jpg, sub2/d.jpg, sub2/e.jpg
    const std::string tree = root_ + "/tree";
    QCOMPARE(::mkdir(tree.c_str(), 0755), 0);
    QCOMPARE(::mkdir((tree + "/sub1").c_str(), 0755), 0);
    QCOMPARE(::mkdir((tree + "/sub2").c_str(), 0755), 0);
    for (const char* name : {"/a.jpg", "/b.txt", "/sub1/c.jpg", "/sub2/d.jpg", "/sub2/e.jpg"}) {
        // All files get the same time, late in the evening in UTC, so that the local date differs
        // from the UTC date when the dates are checked.
        QVERIFY(createFile(tree + name, "data", 1154385000)); // 2006-07-31 22:30 UTC
    }
}

// Returns when the scan is over, so callers check the finished list right after it. To act during
// a scan, a test starts a timer before calling this, and the timer fires when the scan lets events
// through.
void TestSearchCommand::search(const QString& folder, const QString& pattern) {
    control<QLineEdit>("Edit2")->setText(folder);
    control<QComboBox>("ComboBox1")->setEditText(pattern);
    clickAndRun(control<QPushButton>("FindBut"));
}

QStringList TestSearchCommand::listedPaths() const {
    QStringList paths;
    // Row 0 is the heading and is included in rowCount(), so files start at row 1. An empty list
    // still has a blank row 1 and yields one empty path here.
    for (int row = 1; row < form_->results().rowCount(); ++row) {
        paths << QString::fromStdString(form_->results().cell(1, row));
    }
    // Sorted because the order in which a folder gives its entries depends on the file system.
    paths.sort();
    return paths;
}

void TestSearchCommand::searchListsTheTree() {
    const QString tree = dir_.path() + "/tree";
    // The pattern is in capitals and the names are not, so this also checks that case is ignored.
    // b.txt must stay out.
    search(tree, "*.JPG");
    QCOMPARE(listedPaths(), (QStringList{tree + "/a.jpg", tree + "/sub1/c.jpg",
                                         tree + "/sub2/d.jpg", tree + "/sub2/e.jpg"}));
    // Heading plus four files. The model behind the table leaves the heading row out, hence 4 on
    // the next line.
    QCOMPARE(form_->results().rowCount(), 5);
    QCOMPARE(control<QTableView>("StringGrid1")->model()->rowCount(), 4);
    QCOMPARE(control<QLabel>("StatusText1")->text(), "Поиск завершен");
    QCOMPARE(control<QLabel>("Label2")->text(), "В списке: 4");
    QVERIFY(control<QLabel>("Label6")->text().startsWith("Затрачено времени: 00:00:"));
    QVERIFY(control<QPushButton>("FindBut")->isEnabled());
    QVERIFY(!control<QPushButton>("cancel1")->isEnabled());
    QVERIFY(control<QToolButton>("SortBut")->isEnabled());
    for (int row = 1; row <= 4; ++row) {
        // Column 0 holds the row's number as text and column 4 the extension without its dot.
        QCOMPARE(form_->results().cell(0, row), std::to_string(row));
        QCOMPARE(form_->results().cell(4, row), std::string("jpg"));
    }
}

void TestSearchCommand::searchInDefaultStateFindsNothing() {
    // No folder is entered. The search still finishes normally, leaving the heading and one blank
    // row, and sorting becomes available, unlike after a cancelled search.
    clickAndRun(control<QPushButton>("FindBut"));
    QCOMPARE(form_->results().rowCount(), 2);
    QVERIFY(form_->results().cell(1, 1).empty());
    QCOMPARE(control<QLabel>("StatusText1")->text(), "Поиск завершен");
    QVERIFY(control<QToolButton>("SortBut")->isEnabled());
}

void TestSearchCommand::appendAccumulatesWithoutDuplicates() {
    const QString tree = dir_.path() + "/tree";
    search(tree + "/sub1", "*.*");
    QCOMPARE(form_->results().rowCount(), 2);
    // With the box set, the two files of sub2 join the one from sub1, making three. The search of
    // the whole tree then meets those three again and may add only a.jpg, as row 4.
    control<QCheckBox>("AddBox1")->setChecked(true);
    search(tree + "/sub2", "*.*");
    QCOMPARE(listedPaths(),
             (QStringList{tree + "/sub1/c.jpg", tree + "/sub2/d.jpg", tree + "/sub2/e.jpg"}));
    search(tree, "*.jpg"); // adds a.jpg only; the counter still counts the skipped files
    QCOMPARE(listedPaths().size(), 4);
    QCOMPARE(form_->results().cell(0, 4), std::string("4"));
    QCOMPARE(control<QLabel>("Label2")->text(), "В списке: 5");
    // Without the box the next search starts the list over, so only the file of sub1 remains.
    control<QCheckBox>("AddBox1")->setChecked(false);
    search(tree + "/sub1", "*.*");
    QCOMPARE(listedPaths(), QStringList{tree + "/sub1/c.jpg"});
}

void TestSearchCommand::appendToEmptyListFillsRowOne() {
    control<QCheckBox>("AddBox1")->setChecked(true);
    search(dir_.path() + "/tree/sub1", "*.*");
    // The blank first row of an empty list is filled, not skipped. Appending after it would give a
    // count of 3 and a file numbered 2.
    QCOMPARE(form_->results().rowCount(), 2);
    QCOMPARE(form_->results().cell(0, 1), std::string("1"));
}

void TestSearchCommand::freshSearchShowsKeptTextsOfOldRowsOnlyUntilWritten() {
    const QString tree = dir_.path() + "/tree";
    search(tree, "*.*");
    // Five files and the heading. The next search finds one file, which brings the count down to 2
    // while the cells of the later rows stay filled.
    QCOMPARE(form_->results().rowCount(), 6);
    search(tree + "/sub1", "*.*");
    QCOMPARE(form_->results().rowCount(), 2);
    // Row 2 keeps its old text, hidden; the list shows row 1 only.
    QVERIFY(!form_->results().cell(1, 2).empty());
    QCOMPARE(control<QTableView>("StringGrid1")->model()->rowCount(), 1);
}

void TestSearchCommand::cancelDuringScan() {
    const QString tree = dir_.path() + "/tree";
    // Pressed while the scan services the window on entering the root: nested in the scan.
    QTimer::singleShot(0, control<QPushButton>("cancel1"), [this] {
        // A failed check in here leaves only the lambda. The failure is recorded, but the scan and
        // the rest of the test function go on.
        QVERIFY(control<QPushButton>("cancel1")->isEnabled());
        QVERIFY(!control<QPushButton>("FindBut")->isEnabled());
        QTest::mouseClick(control<QPushButton>("cancel1"), Qt::LeftButton);
    });
    search(tree, "*.*");
    // Cancelling leaves the empty list's two rows, and the status and counter go back to their
    // idle texts instead of reporting a finished search.
    QCOMPARE(form_->results().rowCount(), 2);
    QVERIFY(form_->results().cell(1, 1).empty());
    QCOMPARE(control<QLabel>("StatusText1")->text(), "Статус поиска");
    QCOMPARE(control<QLabel>("Label2")->text(), "В списке:");
    QVERIFY(control<QLabel>("Label6")->text().startsWith("Затрачено времени: "));
    QVERIFY(!control<QToolButton>("SortBut")->isEnabled());
    QVERIFY(control<QPushButton>("FindBut")->isEnabled());
    QVERIFY(!control<QPushButton>("cancel1")->isEnabled());
    // Label and form are compared by palette, so the check holds under any desktop theme.
    QCOMPARE(control<QLabel>("StatusText1")->palette().color(QPalette::WindowText),
             form_->palette().color(QPalette::WindowText));
}

void TestSearchCommand::clearDuringScan() {
    const QString tree = dir_.path() + "/tree";
    bool cleared = false;
    // "clear" on entering the first subfolder, when the root's two files are listed: the scan
    // goes on and fills the list again from row 1 with the three files still to come.
    QTimer* timer = new QTimer(form_.get());
    connect(timer, &QTimer::timeout, this, [&] {
        // `cleared` is needed because the timer keeps firing and the count can reach 4 again while
        // the remaining files are filled in. An enabled cancel1 means that a scan is running.
        if (!cleared && control<QPushButton>("cancel1")->isEnabled() &&
            form_->results().rowCount() == 4) {
            cleared = true;
            QTest::mouseClick(control<QToolButton>("clear"), Qt::LeftButton);
            // The buttons are already back to idle here, although the scan that this click is
            // nested in has not returned yet.
            QVERIFY(control<QPushButton>("FindBut")->isEnabled());
            QCOMPARE(form_->results().rowCount(), 2);
        }
    });
    timer->start(0);
    search(tree, "*.*");
    // The lambda refers to the local `cleared`, so the timer must not fire once this function has
    // returned.
    timer->stop();
    QVERIFY(cleared);
    QCOMPARE(control<QLabel>("StatusText1")->text(), "Поиск завершен");
    QVERIFY(control<QToolButton>("SortBut")->isEnabled());
    // Heading plus three files: two of the five went with the clear. Numbering starts again at 1,
    // and a.jpg, listed before the clear, must not be in the first row.
    QCOMPARE(form_->results().rowCount(), 4);
    QCOMPARE(form_->results().cell(0, 1), std::string("1"));
    QVERIFY(!form_->results().cell(1, 1).ends_with("/a.jpg"));
}

void TestSearchCommand::statusColourAfterSearch() {
    QCOMPARE(control<QLabel>("StatusText1")->palette().color(QPalette::WindowText),
             QColor(Qt::black));
    QColor during;
    // Reads the colour from inside the scan, because by the time search() returns the label has
    // already changed back.
    QTimer::singleShot(0, this, [&] {
        during = control<QLabel>("StatusText1")->palette().color(QPalette::WindowText);
    });
    search(dir_.path() + "/tree", "*.*");
    QCOMPARE(during, QColor(0, 124, 249));
    QCOMPARE(control<QLabel>("StatusText1")->palette().color(QPalette::WindowText),
             form_->palette().color(QPalette::WindowText));
    form_->ResetToIdle(); // does not change the colour back
    QCOMPARE(control<QLabel>("StatusText1")->palette().color(QPalette::WindowText),
             form_->palette().color(QPalette::WindowText));
}

void TestSearchCommand::datesAreLocalAndFourDigitYears() {
    search(dir_.path() + "/tree/sub1", "*.*");
    // 22:30 UTC on 31 July 2006 is 1 August in Berlin's summer time.
    QCOMPARE(form_->results().cell(3, 1), std::string("01.08.2006"));
}

// Files last written in year 0 and in year 10000 (a tmpfs keeps such times) are listed between
// ordinary ones with the first and the last date a text holds, and every date text reads back.
void TestSearchCommand::timesBeyondTheYearsOfADateTextReadBack() {
    const std::string top = root_ + "/odd-times";
    QCOMPARE(::mkdir(top.c_str(), 0755), 0);
    if (::mount("tmpfs", top.c_str(), "tmpfs", 0, "size=16m") != 0) {
        QSKIP("mounting a tmpfs needs root (or CAP_SYS_ADMIN); run the suite as root");
    }
    // Used as a scope guard: the deleter unmounts on every way out from here, including the early
    // return of a failed check. `top` is declared earlier and so outlives the pointer into it.
    // MNT_DETACH lets the unmount succeed even if something still has the folder open.
    const std::unique_ptr<const char, void (*)(const char*)> unmount(
        top.c_str(), [](const char* path) { ::umount2(path, MNT_DETACH); });
    // Times before 1970 are negative, and both values need a 64-bit time_t.
    const std::time_t year0 = -62152833600;     // 0000-06-15 12:00 UTC
    const std::time_t year10000 = 253416686400; // 10000-06-15 12:00 UTC
    QVERIFY(createFile(top + "/a.jpg", "a", 1154385000));
    QVERIFY(createFile(top + "/b.jpg", "b", year0));
    QVERIFY(createFile(top + "/c.jpg", "c", year10000));
    QVERIFY(createFile(top + "/d.jpg", "d", 1154385000));
    search(QString::fromStdString(top), "*.jpg");
    // Keyed by file name, so the comparison does not depend on the order in which the scan lists
    // the files.
    std::map<std::string, std::string> modified;
    for (int row = 1; row < form_->results().rowCount(); ++row) {
        const std::string path = form_->results().cell(ResultsList::Path, row);
        modified[path.substr(path.rfind('/') + 1)] =
            form_->results().cell(ResultsList::Modified, row);
        // The creation date can't be predicted, so for that column it is only required that the
        // text parses with the form's own date settings.
        for (const int column : {ResultsList::Created, ResultsList::Modified}) {
            const std::string& text = form_->results().cell(column, row);
            QVERIFY2(parseDate(text, form_->dateSettings()).has_value(), text.c_str());
        }
    }
    // Year 0 is raised to the first day of year 1 and year 10000 lowered to the last day of 9999.
    // The ordinary files around them keep their real date.
    QCOMPARE(modified, (std::map<std::string, std::string>{{"a.jpg", "01.08.2006"},
                                                           {"b.jpg", "01.01.0001"},
                                                           {"c.jpg", "31.12.9999"},
                                                           {"d.jpg", "01.08.2006"}}));
}

void TestSearchCommand::closingTheWindowStopsTheScan() {
    bool closed = false;
    QTimer::singleShot(0, form_.get(), [&] {
        // Records that a scan was in progress when the window was told to close. Without this the
        // test could pass on a search that had already ended.
        closed = control<QPushButton>("cancel1")->isEnabled();
        control<QAction>("N2")->trigger();
    });
    search(dir_.path() + "/tree", "*.*");
    QVERIFY(closed);
    QVERIFY(!form_->isVisible());
    // The walk ended after the root's first file instead of going on to the end unseen.
    QCOMPARE(form_->results().rowCount(), 2);
    // The count alone would not prove this, since cells beyond it can keep their text. An empty
    // row 2 shows that no second file was ever written.
    QVERIFY(form_->results().cell(1, 2).empty());
}

void TestSearchCommand::nonUtf8NameShownWithReplacementKeptAsBytes() {
    const std::string folder = root_ + "/cp1251";
    QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
    const std::string name = "\xf4\xee\xf2\xee.jpg"; // "фото.jpg" in CP1251
    QVERIFY(createFile(folder + "/" + name, "x"));
    search(QString::fromStdString(folder), "*.JPG");
    QCOMPARE(form_->results().rowCount(), 2);
    // The list keeps the path byte for byte, so it can still be used to open the file.
    QCOMPARE(form_->results().cell(1, 1), folder + "/" + name);
    // Model row 0 is list row 1. None of the four bytes starts a valid UTF-8 sequence with the
    // byte after it, so each turns into one replacement character, while ".jpg" is shown as it is.
    const QString shown =
        control<QTableView>("StringGrid1")->model()->index(0, 1).data().toString();
    QVERIFY(shown.endsWith(QString(4, QChar::ReplacementCharacter) + ".jpg"));
}

// A folder the user may not read (mode 000, searched as nobody): the status says that the
// search left folders out, in red, and "Отчёт" names the folder and why; the next fresh search
// forgets it.
void TestSearchCommand::unreadFolderShownInStatusAndReport() {
    // Only root may take on another user's identity, and root itself can read a folder whatever
    // its mode, so the search has to run as someone else.
    if (::geteuid() != 0) {
        QSKIP("needs root, to search as another user");
    }
    const std::string tree = root_ + "/guarded";
    QVERIFY(makeFolders(tree + "/closed"));
    QVERIFY(createFile(tree + "/a.jpg", "data"));
    QVERIFY(createFile(tree + "/closed/b.jpg", "data"));
    // QTemporaryDir creates its folder for the owner alone. Without this the other user could not
    // reach the tree at all, and a.jpg would be missing too.
    QCOMPARE(::chmod(root_.c_str(), 0755), 0);
    QCOMPARE(::chmod((tree + "/closed").c_str(), 0), 0);
    control<QLineEdit>(form_.get(), "Edit2")->setText(QString::fromStdString(tree));
    control<QComboBox>(form_.get(), "ComboBox1")->setEditText("*.jpg");
    // The effective user only, for the whole process, given back at once.
    QCOMPARE(::setegid(65534), 0);
    QCOMPARE(::seteuid(65534), 0);
    clickAndRun(control<QPushButton>(form_.get(), "FindBut"));
    QCOMPARE(::seteuid(0), 0);
    QCOMPARE(::setegid(0), 0);
    // Opened again before the checks, so that a failing one does not leave the folder closed.
    QCOMPARE(::chmod((tree + "/closed").c_str(), 0755), 0);

    QCOMPARE(listedPaths(), QStringList{QString::fromStdString(tree + "/a.jpg")});
    auto* status = control<QLabel>(form_.get(), "StatusText1");
    QCOMPARE(status->text(), "Поиск завершен, не прочитано папок: 1 (см. «Отчёт»)");
    QCOMPARE(status->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    auto* report = control<QPushButton>(form_.get(), "ReportBut");
    // isHidden() tells whether the button itself was hidden, regardless of whether its parents are
    // on screen.
    QVERIFY(!report->isHidden());
    QTest::mouseClick(report, Qt::LeftButton);
    auto* window = form_->findChild<SortReportWindow*>();
    QVERIFY(window != nullptr);
    const QString text = control<QPlainTextEdit>(window, "ReportText")->toPlainText();
    // An entry is the folder with a trailing slash, then the reason on the next line, indented by
    // four spaces.
    QVERIFY2(text.contains(QString::fromStdString(tree + "/closed/\n    Нет прав доступа")),
             qPrintable(text));
    window->close();

    // The folder and pattern are still entered, so this is the same search run as root, which can
    // read everything. The status must lose both the count of unread folders and the red colour.
    clickAndRun(control<QPushButton>(form_.get(), "FindBut"));
    QCOMPARE(status->text(), "Поиск завершен");
    QCOMPARE(status->palette().color(QPalette::WindowText),
             form_->palette().color(QPalette::WindowText));
}

QTEST_MAIN(TestSearchCommand)
#include "test_search_command.moc"
