// SPDX-License-Identifier: GPL-3.0-or-later
// "Свой шаблон…" of "Вид папок" through the real window: the template dialog, its token
// pickers, its examples and refusals, the templates kept across starts, and a sort by them that
// puts files where the command line's --folders and --names do.
#include "tests/support/gui_test.h"

#include "forms/remembered_settings.h"
#include "forms/sort_plan_model.h"
#include "forms/sort_preview_window.h"
#include "forms/template_dialog.h"
#include "platform/journal/sort_journal.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <ctime>

using namespace brelk;
using namespace brelk::testing;

namespace {

// 24 October 2006 at noon UTC: the same day in Europe/Berlin.
constexpr std::time_t kOctober2006 = 1161691200;

// The files below `folder` as sorted relative paths, so that two trees compare equal whatever
// order the disk lists them in. Folders themselves and hidden files are left out; an empty tree
// gives an empty list.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator walk(folder, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        // The cut takes the folder and the slash after it: with "/t/window",
        // "/t/window/2006/a.jpg" becomes "2006/a.jpg". `folder` must therefore come without a
        // slash at its end.
        files << walk.next().mid(folder.size() + 1);
    }
    files.sort();
    return files;
}

} // namespace

// The tests reach the dialog through openDialog, which works from whatever item LayoutBox stands
// on, and find its controls by object name. The dialog doesn't block: a test goes on while it is
// open, types into it and presses its buttons. Each test has its own tree, which also holds the
// state and configuration folders, so what one test keeps doesn't reach the next.
class TestTemplateDialog : public GuiTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theLastLayoutItemOpensTheDialog();
    void cancelledFirstTimeLeavesThePreset();
    void aTokenGoesInAtTheCursor();
    void examplesFollowTheTyping();
    void aRefusedTemplateTurnsOkOff_data();
    void aRefusedTemplateTurnsOkOff();
    void templatesComeBackOnTheNextStart();
    void sortPutsFilesWhereTheCommandLineDoes();

private:
    // Chooses "Свой шаблон…" as a person does, from the keyboard, and gives the dialog it opens.
    TemplateDialog* openDialog();
    // The dialog's templates set and accepted.
    void chooseTemplates(const QString& folders, const QString& names);

    std::unique_ptr<TestTree> dir_;
};

// Runs once, before the first test. The zone is fixed so that the expected days and hours don't
// hang on the machine; tzset makes the C library take up the new value.
void TestTemplateDialog::initTestCase() {
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestTemplateDialog::init() {
    dir_ = std::make_unique<TestTree>();
    QVERIFY(dir_->isValid());
    // Both variables are set before GuiTest::init, so that nothing it starts looks into the
    // person's own folders. The last test reads the journal back from below this state folder.
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(dir_->path("state")));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_->path("config")));
    GuiTest::init();
}

void TestTemplateDialog::cleanup() {
    GuiTest::cleanup();
    dir_.reset();
}

// Gives nullptr when no visible dialog came of the choice, which the callers check.
TemplateDialog* TestTemplateDialog::openDialog() {
    auto* box = control<QComboBox>("LayoutBox");
    // On the last item already, the End key would change nothing and so choose nothing; the signal
    // is sent by hand instead.
    if (box->currentIndex() == box->count() - 1) {
        // Chosen again from its list: the popup gives it as the item activated once more.
        emit box->activated(box->currentIndex());
    } else {
        box->setFocus();
        // A key press counts as the person's choice and emits activated, which setCurrentIndex
        // would not do.
        QTest::keyClick(box, Qt::Key_End);
    }
    auto* dialog = form_->findChild<TemplateDialog*>(QStringLiteral("TemplateDialog"));
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

// Takes only templates the dialog accepts: a refused one turns OK off and fails the check below.
// LayoutBox is left on its last item.
void TestTemplateDialog::chooseTemplates(const QString& folders, const QString& names) {
    TemplateDialog* dialog = openDialog();
    QVERIFY(dialog != nullptr);
    control<QLineEdit>(dialog, "FolderTemplateEdit")->setText(folders);
    control<QLineEdit>(dialog, "NameTemplateEdit")->setText(names);
    QPushButton* ok =
        control<QDialogButtonBox>(dialog, "TemplateButtons")->button(QDialogButtonBox::Ok);
    // click() on a disabled button does nothing, so a refusal would otherwise show up only later,
    // as an odd result.
    QVERIFY(ok->isEnabled());
    ok->click();
    // Lets what the closing dialog has queued run before the caller reads the window.
    QCoreApplication::processEvents();
}

void TestTemplateDialog::theLastLayoutItemOpensTheDialog() {
    auto* box = control<QComboBox>("LayoutBox");
    QCOMPARE(box->itemText(box->count() - 1), QStringLiteral("Свой шаблон…"));
    // With the month box on, the preset at index 1 stands for "{year}/{month}", which the dialog
    // is then expected to begin with.
    control<QCheckBox>("MonthChk")->setChecked(true);
    box->setCurrentIndex(1); // month numbers
    TemplateDialog* dialog = openDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Шаблоны папок и имён"));
    // It begins with the folders chosen so far, and names as they are.
    QCOMPARE(control<QLineEdit>(dialog, "FolderTemplateEdit")->text(),
             QStringLiteral("{year}/{month}"));
    QCOMPARE(control<QLineEdit>(dialog, "NameTemplateEdit")->text(), QStringLiteral("{name}"));
    control<QLineEdit>(dialog, "FolderTemplateEdit")->setText(QStringLiteral("{year}-{month}"));
    control<QLineEdit>(dialog, "NameTemplateEdit")->setText(QStringLiteral("{day}-{name}"));
    control<QDialogButtonBox>(dialog, "TemplateButtons")->button(QDialogButtonBox::Ok)->click();
    QCoreApplication::processEvents();
    QCOMPARE(box->currentIndex(), box->count() - 1);
    // The template says the levels: the boxes have nothing to add while it is chosen.
    QVERIFY(!control<QCheckBox>("MonthChk")->isEnabled());
    QVERIFY(!control<QCheckBox>("DayChk")->isEnabled());
    const QDate today = QDate::currentDate();
    // The folder and the name templates are joined in one example: on 5 March 2024 it would read
    // "2024-03/05-IMG_0001.JPG".
    QCOMPARE(control<QLabel>("LayoutExample")->text(),
             QStringLiteral("Пример: %1/%2-IMG_0001.JPG")
                 .arg(today.toString("yyyy-MM"), today.toString("dd")));
    // A preset again: the boxes and its example are back.
    box->setCurrentIndex(1);
    QVERIFY(control<QCheckBox>("MonthChk")->isEnabled());
    // A preset's example shows the folders alone, with no file name after them.
    QCOMPARE(control<QLabel>("LayoutExample")->text(),
             QStringLiteral("Пример: ") + today.toString("yyyy/MM"));
}

void TestTemplateDialog::cancelledFirstTimeLeavesThePreset() {
    auto* box = control<QComboBox>("LayoutBox");
    // openDialog moves the box to its last item, so the 2 found after "Cancel" has been put back,
    // not merely left alone.
    box->setCurrentIndex(2);
    TemplateDialog* dialog = openDialog();
    QVERIFY(dialog != nullptr);
    control<QDialogButtonBox>(dialog, "TemplateButtons")->button(QDialogButtonBox::Cancel)->click();
    QCoreApplication::processEvents();
    QCOMPARE(box->currentIndex(), 2);
    QVERIFY(control<QCheckBox>("MonthChk")->isEnabled());
}

void TestTemplateDialog::aTokenGoesInAtTheCursor() {
    TemplateDialog* dialog = openDialog();
    QVERIFY(dialog != nullptr);
    // The cursor is a position in `text`: the cases put a token in the middle, at the start and at
    // the end.
    const struct {
        const char* edit;
        const char* picker;
        QString text;
        int cursor;
        QString token;
        QString expected;
    } cases[] = {
        {"FolderTemplateEdit", "FolderTokenBox", "{year}//{day}", 7, "{month}",
         "{year}/{month}/{day}"},
        {"FolderTemplateEdit", "FolderTokenBox", "{year}", 0, "{model}", "{model}{year}"},
        {"NameTemplateEdit", "NameTokenBox", "-{name}", 0, "{seq}", "{seq}-{name}"},
        {"NameTemplateEdit", "NameTokenBox", "{name}_", 7, "{day-seq}", "{name}_{day-seq}"},
    };
    // In the first case 7 is just behind the first slash, as "{year}" takes 6 characters. The
    // token goes between the two slashes, and the cursor ends at 7 + 7 = 14, behind it, ready for
    // more typing.
    for (const auto& given : cases) {
        auto* edit = control<QLineEdit>(dialog, given.edit);
        auto* picker = control<QComboBox>(dialog, given.picker);
        edit->setText(given.text);
        edit->setCursorPosition(given.cursor);
        const int item = picker->findData(given.token);
        // findData gives -1 for a token the picker lacks, and item 0 is the one it rests on, so a
        // token's item is above 0.
        QVERIFY2(item > 0, qPrintable(given.token));
        // Its label is in the window's language, the token the same in every one.
        QVERIFY(picker->itemText(item).endsWith(given.token));
        QVERIFY(!picker->itemText(item).startsWith(given.token));
        // This emits no activated signal, so the token has to go in on the change of the index
        // itself.
        picker->setCurrentIndex(item);
        QCOMPARE(edit->text(), given.expected);
        QCOMPARE(edit->cursorPosition(), given.cursor + given.token.size());
        QCOMPARE(picker->currentIndex(), 0); // ready for the next one
    }
}

void TestTemplateDialog::examplesFollowTheTyping() {
    QVERIFY(dir_->file("src/DCIM/a.jpg", "A", kOctober2006));
    // The search comes before the dialog, whose second example is made from the first file listed;
    // one file in src leaves no doubt which that is.
    searchAll(*form_, dir_->path("src"));
    TemplateDialog* dialog = openDialog();
    QVERIFY(dialog != nullptr);
    auto* folders = control<QLineEdit>(dialog, "FolderTemplateEdit");
    auto* names = control<QLineEdit>(dialog, "NameTemplateEdit");
    const QDate today = QDate::currentDate();
    folders->setText(QStringLiteral("{year}/{month-name}"));
    names->setText(QStringLiteral("{year}{month}{day}-{name}"));
    // The label is read straight after setText, with no events run in between: the examples follow
    // each change at once. Month names come from the form's own settings and are counted from 0,
    // hence month() - 1.
    QCOMPARE(control<QLabel>(dialog, "FolderExample")->text(),
             QStringLiteral("Снимок сегодня, IMG_0001.JPG: %1/%2/\n"
                            "Первый файл списка, a.jpg: 2006/Октябрь/")
                 .arg(today.year())
                 .arg(QString::fromStdString(
                     form_->dateSettings().longMonthNames[std::size_t(today.month() - 1)])));
    // The name template leaves the extension out, and the example keeps it: a.jpg of 24 October
    // 2006 becomes 20061024-a.jpg.
    QCOMPARE(control<QLabel>(dialog, "NameExample")->text(),
             QStringLiteral("Снимок сегодня: IMG_0001.JPG → %1-IMG_0001.JPG\n"
                            "Первый файл списка: a.jpg → 20061024-a.jpg")
                 .arg(today.toString("yyyyMMdd")));
    // The time of the listed file is its own: noon UTC is 14:00 in Berlin in October.
    folders->setText(QStringLiteral("{folder}/{hour}"));
    QVERIFY2(control<QLabel>(dialog, "FolderExample")->text().endsWith("a.jpg: DCIM/14/"),
             qPrintable(control<QLabel>(dialog, "FolderExample")->text()));
    // An empty folder template is allowed, unlike an empty name: the files then go straight into
    // the destination, and the example says so in words.
    folders->setText(QString());
    QVERIFY(control<QLabel>(dialog, "FolderExample")->text().contains("сама папка назначения"));
}

// Each row spoils one of the two templates and leaves the other good, so the refusal can only come
// from the spoilt one. `reason` is a part of the message, not the whole of it.
void TestTemplateDialog::aRefusedTemplateTurnsOkOff_data() {
    QTest::addColumn<QString>("folders");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("reason");
    QTest::newRow("an absolute folder") << "/{year}"
                                        << "{name}"
                                        << "Шаблон папок: папки не могут начинаться с «/»";
    QTest::newRow("out of the destination") << "{year}/.."
                                            << "{name}"
                                            << "«.» или «..»";
    // The place of a fault is counted from 1: the unknown field opens the template, so it is at
    // character 1.
    QTest::newRow("an unknown field") << "{year}"
                                      << "{colour}"
                                      << "Шаблон имён: неизвестное поле (символ 1)";
    QTest::newRow("an empty name") << "{year}"
                                   << ""
                                   << "имя может оказаться пустым";
    // A photo need not tell its camera's model, so a name made of that field alone could come out
    // empty; it is refused before any file is looked at.
    QTest::newRow("a name that may be empty") << "{year}"
                                              << "{model}"
                                              << "имя может оказаться пустым";
    // The colon is what FAT does not allow in a name.
    QTest::newRow("a folder FAT refuses") << "{year}: {month}"
                                          << "{name}"
                                          << "FAT";
    // 260 one-byte characters are more than the 255 bytes that common Linux file systems allow for
    // one name; the next row does the same for a folder.
    QTest::newRow("a name over the disk's limit") << "{year}" << QString(260, 'x') << "длинн";
    QTest::newRow("a level over the disk's limit") << QString(260, 'y') << "{name}"
                                                   << "длинн";
}

void TestTemplateDialog::aRefusedTemplateTurnsOkOff() {
    QFETCH(QString, folders);
    QFETCH(QString, names);
    QFETCH(QString, reason);
    TemplateDialog* dialog = openDialog();
    QVERIFY(dialog != nullptr);
    QPushButton* ok =
        control<QDialogButtonBox>(dialog, "TemplateButtons")->button(QDialogButtonBox::Ok);
    // OK is on to begin with, so finding it off below is the work of the templates just typed.
    QVERIFY(ok->isEnabled());
    control<QLineEdit>(dialog, "FolderTemplateEdit")->setText(folders);
    control<QLineEdit>(dialog, "NameTemplateEdit")->setText(names);
    QVERIFY(!ok->isEnabled());
    const QString shown = control<QLabel>(dialog, "TemplateRefusal")->text();
    QVERIFY2(shown.contains(reason), qPrintable(shown));
    // Mended, it may be used again.
    control<QLineEdit>(dialog, "FolderTemplateEdit")->setText(QStringLiteral("{year}"));
    control<QLineEdit>(dialog, "NameTemplateEdit")->setText(QStringLiteral("{name}"));
    QVERIFY(ok->isEnabled());
    // The message goes together with the fault; a text left behind would contradict the enabled
    // button.
    QVERIFY(control<QLabel>(dialog, "TemplateRefusal")->text().isEmpty());
}

void TestTemplateDialog::templatesComeBackOnTheNextStart() {
    chooseTemplates(QStringLiteral("{year}/{week}"), QStringLiteral("{seq:3}_{name}"));
    const QString example = control<QLabel>("LayoutExample")->text();
    saveSettings(*form_);
    // The old window is destroyed before the new one is made, as between two runs of the program:
    // only what saveSettings kept can come back.
    form_.reset();
    form_ = makeMainWindow(recorded_);
    restoreSettings(*form_);
    auto* box = control<QComboBox>("LayoutBox");
    QCOMPARE(box->currentIndex(), box->count() - 1);
    QCOMPARE(control<QLabel>("LayoutExample")->text(), example);
    QVERIFY(!control<QCheckBox>("MonthChk")->isEnabled());
    // The box already stands on its last item here, so openDialog takes its other way, by the
    // signal. That the dialog shows the templates also proves they were restored and not only the
    // example.
    TemplateDialog* dialog = openDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(control<QLineEdit>(dialog, "FolderTemplateEdit")->text(),
             QStringLiteral("{year}/{week}"));
    QCOMPARE(control<QLineEdit>(dialog, "NameTemplateEdit")->text(),
             QStringLiteral("{seq:3}_{name}"));
    // Closed without accepting, so the templates stay as they were restored.
    dialog->reject();
    QCoreApplication::processEvents();
    // A preset chosen again is what the next start shows; the templates wait in the dialog.
    box->setCurrentIndex(3);
    saveSettings(*form_);
    form_.reset();
    form_ = makeMainWindow(recorded_);
    restoreSettings(*form_);
    QCOMPARE(control<QComboBox>("LayoutBox")->currentIndex(), 3);
    // The box stands on a preset, yet the dialog begins with the kept templates and not with that
    // preset's folders, as it would if none had ever been chosen.
    dialog = openDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(control<QLineEdit>(dialog, "FolderTemplateEdit")->text(),
             QStringLiteral("{year}/{week}"));
}

// One list of files goes three ways: through the preview, the window's sort and the command line.
// The order matters: the preview is read before the sort, and the journal before the program runs,
// as the program gets the same state folder.
void TestTemplateDialog::sortPutsFilesWhereTheCommandLineDoes() {
    QVERIFY(dir_->file("src/DCIM/a.jpg", "A", kOctober2006));
    QVERIFY(dir_->file("src/DCIM/b.JPG", "B", kOctober2006 + 86400));
    // 400 days after 24 October 2006 is 28 November 2007, so this file needs a year and a month
    // folder of its own.
    QVERIFY(dir_->file("src/other/c.txt", "C", kOctober2006 + 400 * 86400));
    const QString folders = QStringLiteral("{year}/{month}/{folder}");
    const QString names = QStringLiteral("{year}{month}{day}-{seq:2}-{name:upper}");
    control<QCheckBox>("MonthChk")->setChecked(true); // the template's levels go instead
    chooseTemplates(folders, names);
    searchAll(*form_, dir_->path("src"));
    // The preview names each file as the sort then does.
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    // The base has no slash at its end, as the previewed paths are cut by its length and one more,
    // just as filesBelow cuts them.
    const QString base = QString::fromStdString(dir_->path("window"));
    control<QLineEdit>("Edit1")->setText(base);
    QTest::mouseClick(control<QPushButton>("PreviewBut"), Qt::LeftButton);
    auto* preview = form_->findChild<SortPreviewWindow*>();
    QVERIFY(preview != nullptr && preview->isVisible());
    QAbstractItemModel* rows = control<QTableView>(preview, "PlanTable")->model();
    QStringList previewed;
    for (int row = 0; row < rows->rowCount(); ++row) {
        previewed
            << rows->index(row, SortPlanModel::Destination).data().toString().mid(base.size() + 1);
    }
    // The plan's rows come in an order of their own; sorted, they can be compared with what
    // filesBelow gives.
    previewed.sort();
    sortInto(*form_, dir_->path("window"));
    QVERIFY(recorded_.errors.isEmpty());
    QVERIFY(recorded_.failures.isEmpty());
    const QStringList sorted = filesBelow(QString::fromStdString(dir_->path("window")));
    // {seq} numbers the files in the order listed, which is the disk's.
    const QStringList patterns = {"2006/10/DCIM/20061024-0[123]-A\\.jpg",
                                  "2006/10/DCIM/20061025-0[123]-B\\.JPG",
                                  "2007/11/other/20071128-0[123]-C\\.txt"};
    // This also keeps the loop below within `patterns`, which it reads with the same index.
    QCOMPARE(sorted.size(), patterns.size());
    QSet<QString> numbers;
    for (int i = 0; i < sorted.size(); ++i) {
        // The pattern is anchored at both ends, so a path with anything extra before or after it
        // does not match. The name is in capitals through {name:upper}, while the extension stays
        // as it was: "jpg" beside "JPG".
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(patterns[i]))
                     .match(sorted[i])
                     .hasMatch(),
                 qPrintable(sorted[i]));
        // The number is what stands between the first two hyphens:
        // "2006/10/DCIM/20061024-01-A.jpg" gives "01".
        numbers.insert(sorted[i].section('-', 1, 1));
    }
    // A set of all three shows that no number was given twice, which the patterns alone would let
    // pass.
    QCOMPARE(numbers, QSet<QString>({"01", "02", "03"}));
    QCOMPARE(previewed, sorted);
    // The journal's list says which templates the sort went by, and no levels beside them.
    {
        Result<std::unique_ptr<SortJournal>> journal =
            SortJournal::open(dir_->path("state/brelk/journal.sqlite"));
        QVERIFY(journal);
        const Result<std::vector<JournalSort>> sorts = journal.value()->sorts();
        // A single entry in a new journal: the sort was written down, and the preview before it
        // was not.
        QVERIFY(sorts && sorts.value().size() == 1);
        QCOMPARE(QString::fromStdString(sorts.value().front().choices),
                 QStringLiteral("Дате изменения, папки «%1», имена «%2»").arg(folders, names));
    }

    // The copy carries the zone and the folders set by qputenv in this program, so the command
    // line reads the same local dates. Without the platform variable it has to manage as it would
    // in a plain terminal.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    QProcess program;
    program.setProcessEnvironment(environment);
    // The window's sort copied the files and left src whole, so the program finds the same three
    // there; "cli" is a fresh destination beside "window".
    program.start(BRELK_PROGRAM, {"sort", QString::fromStdString(dir_->path("src")),
                                  QString::fromStdString(dir_->path("cli")), "--folders", folders,
                                  "--names", names});
    // False when the program did not start or has not ended within a minute, so a hang fails the
    // test and can't hold it up for good.
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    // Equal down to the numbers: both sorts list the same unchanged folder, so {seq} counts its
    // files in the same order.
    QCOMPARE(filesBelow(QString::fromStdString(dir_->path("cli"))), sorted);
}

QTEST_MAIN(TestTemplateDialog)
#include "test_template_dialog.moc"
