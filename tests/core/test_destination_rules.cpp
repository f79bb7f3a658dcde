// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/destination_rules.h"
#include "core/undated_folder.h"

#include <QDate>
#include <QTest>

using namespace brelk;

namespace {

// Checks how the folder a file is sorted into is built: the base path is normalised, then levels
// from a date, or one from the extension, are added below it. DateFolder gives the date levels
// alone, while destinationFolder picks the date or extension from a row of the results list by the
// sort rule and puts the base in front. For the date-taken rule it uses the date passed in, then
// the undated folder if one is set, then the modification date. Date texts in the list must follow
// the pattern set here. The names allowed for an undated folder are checked separately.
DateSettings russianDates() {
    DateSettings settings;
    settings.shortDatePattern = "dd.MM.yyyy";
    const char* names[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                           "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    for (std::size_t i = 0; i < 12; ++i) {
        settings.longMonthNames[i] = names[i];
    }
    return settings;
}

} // namespace

class TestDestinationRules : public QObject {
    Q_OBJECT
private slots:
    // The slots run in this order, but none depends on an earlier one: lists and settings are
    // built anew inside each.
    void normalise_data();
    void normalise();
    void dateFolder_data();
    void dateFolder();
    void layouts_data();
    void layouts();
    void dateFolderRejects_data();
    void dateFolderRejects();
    void destinationByRule_data();
    void destinationByRule();
    void undatedFolder_data();
    void undatedFolder();
    void undatedFolderNames_data();
    void undatedFolderNames();
};

void TestDestinationRules::normalise_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no trailing separator") << "/home/u/Sort"
                                           << "/home/u/Sort/";
    QTest::newRow("runs collapsed") << "//home//u///Sort///"
                                    << "/home/u/Sort/";
    QTest::newRow("already normal") << "/Sort/"
                                    << "/Sort/";
    // An empty text becomes the root folder, not an empty path.
    QTest::newRow("empty") << ""
                           << "/";
    // A relative path stays relative: only the end gets a separator.
    QTest::newRow("relative") << "Sort"
                              << "Sort/";
}

void TestDestinationRules::normalise() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(normaliseBase(text.toStdString())), expected);
}

void TestDestinationRules::dateFolder_data() {
    QTest::addColumn<bool>("month");
    QTest::addColumn<bool>("day");
    QTest::addColumn<QString>("expected");
    QTest::newRow("year only") << false << false << "2006/";
    QTest::newRow("year and month") << true << false << "2006/Октябрь/";
    QTest::newRow("year, month and day") << true << true << "2006/Октябрь/24/";
    // The two flags are independent: without the month the day sits directly under the year.
    QTest::newRow("day without month") << false << true << "2006/24/";
}

void TestDestinationRules::dateFolder() {
    QFETCH(bool, month);
    QFETCH(bool, day);
    QFETCH(QString, expected);
    // The result has no leading separator and ends with one, so it can be appended to a normalised
    // base as it is.
    const Result<std::string> folder = DateFolder("24.10.2006", month, day, russianDates());
    // This has to come before value(), which is only meaningful for a successful result.
    QVERIFY(folder.ok());
    QCOMPARE(QString::fromStdString(folder.value()), expected);
    // A date read from the file itself gets the very same levels.
    QCOMPARE(
        QString::fromStdString(DateFolder(CivilDate{2006, 10, 24}, month, day, russianDates())),
        expected);
}

void TestDestinationRules::layouts_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("month");
    QTest::addColumn<bool>("day");
    QTest::addColumn<QString>("expected");
    const QDate october(2006, 10, 24);
    const QDate march(2015, 3, 3);
    // The column holds plain integers, so the layouts are cast to int here and back to
    // FolderLayout in the test.
    const auto name = int(FolderLayout::MonthName);
    const auto number = int(FolderLayout::MonthNumber);
    const auto both = int(FolderLayout::NumberAndName);
    const auto one = int(FolderLayout::OneLevel);
    QTest::newRow("name, all") << name << october << true << true << "2006/Октябрь/24/";
    QTest::newRow("number, all") << number << october << true << true << "2006/10/24/";
    QTest::newRow("number, month") << number << october << true << false << "2006/10/";
    // Month and day are both 3, and each is padded to two digits so that folders sort in date
    // order.
    QTest::newRow("number, padded") << number << march << true << true << "2015/03/03/";
    // Number and name share one level with a space between them; the day still gets its own.
    QTest::newRow("number and name, all")
        << both << october << true << true << "2006/10 Октябрь/24/";
    QTest::newRow("number and name, padded") << both << march << true << false << "2015/03 Март/";
    QTest::newRow("one level, all") << one << october << true << true << "2006-10-24/";
    // One level joins the chosen parts with dashes, so fewer parts give a shorter name, not fewer
    // folders.
    QTest::newRow("one level, month") << one << october << true << false << "2006-10/";
    QTest::newRow("one level, year") << one << october << false << false << "2006/";
    QTest::newRow("one level, padded") << one << march << true << true << "2015-03-03/";
    // "Число" alone: the day of the month under the year, in every layout.
    QTest::newRow("name, day alone") << name << march << false << true << "2015/03/";
    // 24 is the day; the month, 10, is left out altogether.
    QTest::newRow("number, day alone") << number << october << false << true << "2006/24/";
    QTest::newRow("one level, day alone") << one << october << false << true << "2006-24/";
    // The year is padded to four digits, in the folder as well as in the list's text made from it
    // below.
    QTest::newRow("year 999") << number << QDate(999, 1, 9) << true << true << "0999/01/09/";
}

void TestDestinationRules::layouts() {
    QFETCH(int, layout);
    QFETCH(QDate, date);
    QFETCH(bool, month);
    QFETCH(bool, day);
    QFETCH(QString, expected);
    const DateLevels levels{month, day, static_cast<FolderLayout>(layout)};
    const CivilDate civil{date.year(), date.month(), date.day()};
    QCOMPARE(QString::fromStdString(DateFolder(civil, levels, russianDates())), expected);
    // The list's date texts go the same way.
    ResultsList list;
    // Two rows, of which only row 1 is filled: reading row 0 by mistake would find no date.
    list.setRowCount(2);
    // The text has to match the pattern of russianDates, because destinationFolder parses it back.
    const std::string text = date.toString(QStringLiteral("dd.MM.yyyy")).toStdString();
    list.setCell(ResultsList::Modified, 1, text);
    const Result<std::string> folder =
        destinationFolder("/b/", list, 1, SortRule::ModificationDate, levels, russianDates());
    QVERIFY(folder.ok());
    // The same expected levels serve both ways, with only the base in front.
    QCOMPARE(QString::fromStdString(folder.value()), "/b/" + expected);
}

void TestDestinationRules::dateFolderRejects_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("garbage") << "not a date";
    // April has 30 days, so the pattern fits but the date doesn't exist.
    QTest::newRow("impossible day") << "31.04.2006";
}

void TestDestinationRules::dateFolderRejects() {
    QFETCH(QString, text);
    const Result<std::string> folder = DateFolder(text.toStdString(), true, true, russianDates());
    QVERIFY(!folder.ok());
    QCOMPARE(folder.reason().kind, FailureKind::InvalidDate);
    // For this kind of failure the reason's path field carries the rejected date text, not a file
    // path; the message is made from it.
    QCOMPARE(QString::fromStdString(folder.reason().path), text);
    QCOMPARE(QString::fromStdString(invalidDateMessage(folder.reason().path)),
             "'" + text + "' is not a valid date");
}

void TestDestinationRules::destinationByRule_data() {
    // The numbers are cast to SortRule: 0 sorts by modification date, 1 by creation date, 2 by
    // extension and 3 by date taken.
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("day");
    QTest::addColumn<QDate>("taken"); // invalid: the file gave no date
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected"); // the folder, or the reason of the failure
    const QDate none;
    const QDate taken(2019, 3, 7);
    QTest::newRow("modification date") << 0 << 1 << false << none << true << "/base/2006/Октябрь/";
    QTest::newRow("creation date") << 1 << 1 << false << none << true << "/base/2001/Январь/";
    // The text of the extension cell becomes the folder name unchanged, not in lower case.
    QTest::newRow("extension keeps its case") << 2 << 1 << false << none << true << "/base/JPG/";
    // Row 2 has no extension cell, and that is a success: no level is added.
    QTest::newRow("no extension: the base itself") << 2 << 2 << false << none << true << "/base/";
    QTest::newRow("date taken") << 3 << 1 << false << taken << true << "/base/2019/Март/";
    QTest::newRow("date taken, with the day")
        << 3 << 1 << true << taken << true << "/base/2019/Март/07/";
    // Without a date taken the row's Modified text, 24.10.2006, decides, and gives
    // 2006/Октябрь/24.
    QTest::newRow("date taken: none, so the modification date")
        << 3 << 1 << true << none << true << "/base/2006/Октябрь/24/";
    // Row 2 has no Modified text to fall back on, so the empty text is what gets reported.
    QTest::newRow("date taken: none, and no modification date either")
        << 3 << 2 << false << none << false << "'' is not a valid date";
    // A date taken is used directly, so the empty date cells of row 2 don't matter.
    QTest::newRow("date taken: a row without dates still has its own")
        << 3 << 2 << false << taken << true << "/base/2019/Март/";
    QTest::newRow("other rules ignore a date taken")
        << 0 << 1 << false << taken << true << "/base/2006/Октябрь/";
    QTest::newRow("extension ignores a date taken")
        << 2 << 1 << false << taken << true << "/base/JPG/";
}

void TestDestinationRules::destinationByRule() {
    QFETCH(int, rule);
    QFETCH(int, row);
    QFETCH(bool, day);
    QFETCH(QDate, taken);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    ResultsList list;
    // Row 1 is a photo with all its cells, row 2 a file with only a path; row 0 stays empty.
    list.setRowCount(3);
    list.setCell(ResultsList::Path, 1, "/src/photo.JPG");
    list.setCell(ResultsList::Created, 1, "05.01.2001");
    list.setCell(ResultsList::Modified, 1, "24.10.2006");
    list.setCell(ResultsList::Extension, 1, "JPG");
    list.setCell(ResultsList::Path, 2, "/src/Makefile");
    // Left empty when the file gave no date, which is what triggers the fallback of the date-taken
    // rule.
    std::optional<CivilDate> date;
    if (taken.isValid()) {
        date = CivilDate{taken.year(), taken.month(), taken.day()};
    }
    // The month level is on in every row; only the day varies.
    const Result<std::string> folder = destinationFolder(
        "/base/", list, row, static_cast<SortRule>(rule), true, day, russianDates(), date);
    QCOMPARE(folder.ok(), ok);
    // The reason is read only for a failure, since the first operand already settles a success.
    QVERIFY(ok || folder.reason().kind == FailureKind::InvalidDate);
    QCOMPARE(QString::fromStdString(ok ? folder.value() : invalidDateMessage(folder.reason().path)),
             expected);
}

void TestDestinationRules::undatedFolder_data() {
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("row");
    QTest::addColumn<QDate>("taken"); // invalid: the file gave no date
    QTest::addColumn<QString>("expected");
    const QDate none;
    const QDate taken(2019, 3, 7);
    // Row 1 does have a modification date, so this shows that the chosen folder goes before it. It
    // also gets no year, month or day below it.
    QTest::newRow("no date taken: the chosen folder") << 3 << 1 << none << "/base/Без даты/";
    // With a folder chosen, a row that failed in the test above now succeeds.
    QTest::newRow("no date taken and no modification date: the chosen folder")
        << 3 << 2 << none << "/base/Без даты/";
    QTest::newRow("a date taken still decides") << 3 << 1 << taken << "/base/2019/Март/07/";
    // The undated folder belongs to the date-taken rule alone; the other rules give the same
    // result as without it.
    QTest::newRow("the modification date rule ignores the folder")
        << 0 << 1 << none << "/base/2006/Октябрь/24/";
    QTest::newRow("the extension rule ignores the folder") << 2 << 1 << none << "/base/JPG/";
}

void TestDestinationRules::undatedFolder() {
    QFETCH(int, rule);
    QFETCH(int, row);
    QFETCH(QDate, taken);
    QFETCH(QString, expected);
    ResultsList list;
    list.setRowCount(3);
    list.setCell(ResultsList::Path, 1, "/src/photo.JPG");
    list.setCell(ResultsList::Modified, 1, "24.10.2006");
    list.setCell(ResultsList::Extension, 1, "JPG");
    list.setCell(ResultsList::Path, 2, "/src/Makefile");
    std::optional<CivilDate> date;
    if (taken.isValid()) {
        date = CivilDate{taken.year(), taken.month(), taken.day()};
    }
    DateLevels levels{true, true, FolderLayout::MonthName};
    // Left unset, this would bring back the fallback to the modification date.
    levels.undated = "Без даты";
    const Result<std::string> folder = destinationFolder(
        "/base/", list, row, static_cast<SortRule>(rule), levels, russianDates(), date);
    QVERIFY(folder.ok());
    QCOMPARE(QString::fromStdString(folder.value()), expected);
}

void TestDestinationRules::undatedFolderNames_data() {
    // Names are kept as bytes because the length limit counts bytes, and a Cyrillic letter takes
    // two in UTF-8.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("ok");
    QTest::newRow("Cyrillic with a space") << QByteArray("Без даты") << true;
    QTest::newRow("a dot inside") << QByteArray("no.date") << true;
    // 255 bytes is the longest name accepted; the last row has one more and is refused.
    QTest::newRow("longest name") << QByteArray(255, 'a') << true;
    QTest::newRow("empty") << QByteArray() << false;
    // "." and ".." are directory entries with a meaning of their own: files would land in the base
    // or above it.
    QTest::newRow("dot") << QByteArray(".") << false;
    QTest::newRow("dot dot") << QByteArray("..") << false;
    // The name must be a single level, so any separator is refused, also without a ".." in front.
    QTest::newRow("a separator: two levels") << QByteArray("a/b") << false;
    QTest::newRow("a path out of the destination") << QByteArray("../up") << false;
    QTest::newRow("a backslash") << QByteArray("a\\b") << false;
    // Names are held to the rules of FAT even when the disk in use would take them, as cards and
    // sticks often use it.
    QTest::newRow("FAT refuses a colon") << QByteArray("a:b") << false;
    QTest::newRow("FAT refuses a question mark") << QByteArray("why?") << false;
    QTest::newRow("a newline") << QByteArray("a\nb") << false;
    // Windows drops a space or a dot at the end of a name, so the folder would not be found under
    // the name given.
    QTest::newRow("a trailing space") << QByteArray("undated ") << false;
    QTest::newRow("a trailing dot") << QByteArray("undated.") << false;
    QTest::newRow("one byte too long") << QByteArray(256, 'a') << false;
}

void TestDestinationRules::undatedFolderNames() {
    QFETCH(QByteArray, name);
    QFETCH(bool, ok);
    // The size is passed explicitly, so the name is not measured by looking for a terminating
    // zero.
    const Status checked = checkUndatedFolder(std::string_view(name.constData(), name.size()));
    QCOMPARE(checked.ok(), ok);
    // Refusals of every sort share one failure kind, which is checked only when the name was
    // refused.
    QVERIFY(ok || checked.reason().kind == FailureKind::InvalidFolderName);
}

QTEST_GUILESS_MAIN(TestDestinationRules)
#include "test_destination_rules.moc"
