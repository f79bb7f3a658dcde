// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/results_list.h"

#include <QTest>

#include <algorithm>
#include <map>
#include <random>

using brelk::CivilDate;
using brelk::DateSettings;
using brelk::LocalTime;
using brelk::ResultsList;

namespace {

// "/" and `length` times `letter`, then `end`.
std::string longPath(char letter, std::size_t length, const std::string& end) {
    std::string path("/");
    path.append(length, letter);
    path.append(end);
    return path;
}

} // namespace

class TestResultsList : public QObject {
    Q_OBJECT
private slots:
    void resetWritesHeaderOnly();
    void cellsOutliveRowCount();
    void unwrittenCellsReadEmpty();
    void emptyRowClearsAllCells();
    void containsPathLooksOnlyInRange();
    void containsPathFollowsRewrites();
    void rejectsBadAddresses();
    void containsPathAgreesWithAPassOverTheRows();
    void localTimesKeepDateAndTimeOfDay_data();
    void localTimesKeepDateAndTimeOfDay();
    void foundRowsReadAsTheSearchWroteThem_data();
    void foundRowsReadAsTheSearchWroteThem();
    void editedCellsKeepTheirText();
    void typedRowsAgreeWithTheirTextsOverRewrites();
    void rowsWrittenAgainInOrderGiveTheirBytesBack();
};

void TestResultsList::resetWritesHeaderOnly() {
    ResultsList list;
    // Written before reset() to show that it fills in the header but leaves the other rows as they
    // were.
    list.setCell(ResultsList::Path, 5, "/kept");
    list.reset();
    const char* header[] = {"№", "Файл", "Создан", "Изменен", "Расш."};
    for (int column = 0; column < ResultsList::kColumns; ++column) {
        QCOMPARE(QString::fromStdString(list.cell(column, 0)), QString::fromUtf8(header[column]));
    }
    QCOMPARE(list.cell(ResultsList::Path, 5), std::string("/kept"));
    QCOMPARE(ResultsList::kColumnWidths, (std::array<int, 5>{40, 405, 58, 58, 35}));
}

void TestResultsList::cellsOutliveRowCount() {
    ResultsList list;
    list.setRowCount(11);
    for (int row = 1; row <= 10; ++row) {
        list.setCell(ResultsList::Path, row, "/f" + std::to_string(row));
    }
    // Shrinking only hides rows 2 to 10. Their text is back once the count grows again.
    list.setRowCount(2);
    QCOMPARE(list.rowCount(), 2);
    list.setRowCount(11);
    QCOMPARE(list.cell(ResultsList::Path, 10), std::string("/f10"));
    list.setCell(ResultsList::Path, 100, "/far"); // rows beyond the shown ones can be written
    QCOMPARE(list.cell(ResultsList::Path, 100), std::string("/far"));
    QCOMPARE(list.rowCount(), 11);
}

void TestResultsList::unwrittenCellsReadEmpty() {
    ResultsList list;
    QVERIFY(list.cell(ResultsList::Extension, 1000000).empty());
    // A new list already stores two rows, and reading row 1000000 must leave it at that.
    QCOMPARE(list.storedRows(), 2); // reading does not allocate
}

void TestResultsList::emptyRowClearsAllCells() {
    ResultsList list;
    for (int column = 0; column < ResultsList::kColumns; ++column) {
        list.setCell(column, 1, "x");
    }
    list.emptyRow(1);
    for (int column = 0; column < ResultsList::kColumns; ++column) {
        QVERIFY(list.cell(column, 1).empty());
    }
    // Clearing a row must also take its path out of the lookup, not just blank the cell.
    QVERIFY(!list.containsPath("x", 1, 1));
}

void TestResultsList::containsPathLooksOnlyInRange() {
    ResultsList list;
    list.setCell(ResultsList::Path, 1, "/a");
    list.setCell(ResultsList::Path, 2, "/b");
    // The same path stands in rows 1 and 3, so the lookup has to know every row of a path.
    // Remembering only the first or the last one would fail one of the next two checks.
    list.setCell(ResultsList::Path, 3, "/a");
    // Both ends of the range are included: rows 1 to 2 find the "/a" in row 1, rows 2 to 3 the one
    // in row 3.
    QVERIFY(list.containsPath("/a", 1, 2));
    QVERIFY(list.containsPath("/a", 2, 3));
    QVERIFY(!list.containsPath("/a", 2, 2));
    QVERIFY(!list.containsPath("/A", 1, 3)); // exact, case-sensitive
    QVERIFY(!list.containsPath("/b", 1, 0)); // an empty range
}

void TestResultsList::containsPathFollowsRewrites() {
    ResultsList list;
    list.setCell(ResultsList::Path, 1, "/old");
    list.setCell(ResultsList::Path, 1, "/new");
    // Overwriting a cell must drop the old path from the lookup as well as add the new one.
    QVERIFY(!list.containsPath("/old", 1, 1));
    QVERIFY(list.containsPath("/new", 1, 1));
    list.setCell(ResultsList::Path, 0, "/header"); // the header is never a listed file
    QVERIFY(!list.containsPath("/header", 0, 1));
}

void TestResultsList::rejectsBadAddresses() {
    ResultsList list;
    // Valid columns are 0 to 4, so 5 and -1 lie just outside. The row count cannot fall below 1,
    // since the header always stays.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.cell(5, 1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.setCell(-1, 1, "x"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.setRowCount(0));
}

// The index against the plain answer, over a long run of mixed writes, rewrites, emptied rows,
// resets and questions (a fixed seed, so a failure repeats).
void TestResultsList::containsPathAgreesWithAPassOverTheRows() {
    ResultsList list;
    std::mt19937 random(20061024);
    // The standard fixes the output of mt19937 but not that of its distributions, so the plain
    // remainder gives the same run with every library. bound must be positive.
    const auto pick = [&](int bound) { return static_cast<int>(random() % bound); };
    // Only 40 different paths for 60 rows, so duplicates and rewrites with the same text are
    // frequent.
    const auto somePath = [&] { return "/p" + std::to_string(pick(40)); };
    for (int step = 0; step < 20000; ++step) {
        // Out of ten steps, on average one empties a row, two ask and six write. A reset needs a
        // second draw of 1 in 20, which makes it about 1 step in 200.
        switch (pick(10)) {
        case 0:
            list.emptyRow(1 + pick(60));
            break;
        case 1:
            if (pick(20) == 0) {
                list.reset();
            }
            break;
        case 2:
        case 3: {
            const std::string path = somePath();
            const int first = pick(70);
            // Gives first - 5 to first + 24, so some ranges are empty and others run past row 60,
            // the last one written.
            const int last = first + pick(30) - 5;
            bool expected = false;
            // first may be 0, but the header never counts as a listed file, so the plain pass
            // starts at row 1.
            for (int row = std::max(first, 1); row <= last; ++row) {
                expected = expected || list.cell(ResultsList::Path, row) == path;
            }
            QCOMPARE(list.containsPath(path, first, last), expected);
            break;
        }
        default:
            // One write in eight stores empty text, which removes a path by way of setCell()
            // instead of emptyRow().
            list.setCell(ResultsList::Path, 1 + pick(60), pick(8) == 0 ? "" : somePath());
        }
    }
}

// A local time taken apart again: the search keeps its stat's seconds, so the date and the
// time of day read back are those the wall clock showed, on either side of 1970 and at the
// ends of what a date text holds.
void TestResultsList::localTimesKeepDateAndTimeOfDay_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("secondsOfDay");
    QTest::newRow("the epoch") << 1970 << 1 << 1 << 0;
    QTest::newRow("the second before it") << 1969 << 12 << 31 << 86399;
    QTest::newRow("a leap day before 1970") << 1968 << 2 << 29 << 12 * 3600 + 30 * 60 + 7;
    QTest::newRow("year 1") << 1 << 1 << 1 << 1;
    QTest::newRow("a leap day of 2000") << 2000 << 2 << 29 << 23 * 3600 + 59 * 60 + 59;
    QTest::newRow("the last day of 9999") << 9999 << 12 << 31 << 86399;
    QTest::newRow("the night clocks go forward") << 2021 << 3 << 28 << 3 * 3600;
    QTest::newRow("the night clocks go back") << 2021 << 10 << 31 << 2 * 3600 + 30 * 60;
}

void TestResultsList::localTimesKeepDateAndTimeOfDay() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, secondsOfDay);
    const CivilDate date{year, month, day};
    const LocalTime time =
        LocalTime::at(date, secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60);
    QVERIFY(time.date() == date);
    QCOMPARE(time.secondsOfDay(), secondsOfDay);
}

// Rows written as the search writes them read back as the texts it used to write: the path's
// bytes as found (no UTF-8, a newline), each date by the search's settings, the extension.
void TestResultsList::foundRowsReadAsTheSearchWroteThem_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("extension");
    QTest::addColumn<qlonglong>("created");
    QTest::addColumn<qlonglong>("modified");
    QTest::addColumn<QByteArray>("createdText");
    QTest::addColumn<QByteArray>("modifiedText");
    const auto at = [](int y, int m, int d, int h = 0) {
        return static_cast<qlonglong>(LocalTime::at(CivilDate{y, m, d}, h).seconds);
    };
    QTest::newRow("plain") << QByteArray("/card/DCIM/IMG_0001.JPG") << QByteArray("JPG")
                           << at(2006, 10, 24, 9) << at(2007, 1, 2, 23) << QByteArray("24.10.2006")
                           << QByteArray("02.01.2007");
    QTest::newRow("bytes that are no UTF-8")
        << QByteArray("/c/\xff\xfe\x80.raw") << QByteArray("raw") << at(1969, 12, 31, 23)
        << at(1970, 1, 1) << QByteArray("31.12.1969") << QByteArray("01.01.1970");
    QTest::newRow("a newline in the name")
        << QByteArray("/c/two\nlines.jp\ng") << QByteArray("jp\ng") << at(1900, 3, 1)
        << at(1900, 2, 28) << QByteArray("01.03.1900") << QByteArray("28.02.1900");
    QTest::newRow("no extension") << QByteArray("/c/.d/README") << QByteArray() << at(1, 1, 1)
                                  << at(9999, 12, 31, 23) << QByteArray("01.01.0001")
                                  << QByteArray("31.12.9999");
    QTest::newRow("beyond the last day")
        << QByteArray("/c/far.x") << QByteArray("x") << at(9999, 12, 31) + 3 * 86400
        << at(30000, 1, 1) << QByteArray("31.12.9999") << QByteArray("31.12.9999");
    QTest::newRow("before the first")
        << QByteArray("/c/old.") << QByteArray() << at(1, 1, 1) - 1 << at(-400, 1, 1)
        << QByteArray("01.01.0001") << QByteArray("01.01.0001");
}

void TestResultsList::foundRowsReadAsTheSearchWroteThem() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, extension);
    QFETCH(qlonglong, created);
    QFETCH(qlonglong, modified);
    QFETCH(QByteArray, createdText);
    QFETCH(QByteArray, modifiedText);
    const std::string bytes = path.toStdString();
    ResultsList list;
    list.setDateSettings(DateSettings{});
    list.setFound(7, bytes, static_cast<std::size_t>(extension.size()), LocalTime{created},
                  LocalTime{modified});
    QCOMPARE(list.cell(ResultsList::Number, 7), std::string("7"));
    QCOMPARE(list.cell(ResultsList::Path, 7), bytes);
    QCOMPARE(list.path(7), std::string_view(bytes));
    QCOMPARE(list.cell(ResultsList::Created, 7), createdText.toStdString());
    QCOMPARE(list.cell(ResultsList::Modified, 7), modifiedText.toStdString());
    QCOMPARE(list.cell(ResultsList::Extension, 7), extension.toStdString());
    QCOMPARE(list.extension(7), std::string_view(extension.toStdString()));
    QVERIFY(list.date(ResultsList::Modified, 7).time == LocalTime{modified});
    QVERIFY(list.date(ResultsList::Created, 7).time == LocalTime{created});
    QVERIFY(list.containsPath(bytes, 7, 7));
    // The search's own settings decide the texts, as they decided what it wrote.
    DateSettings iso;
    iso.shortDatePattern = "yyyy-MM-dd";
    list.setDateSettings(iso);
    const std::string isoText = list.cell(ResultsList::Modified, 7);
    QCOMPARE(brelk::parseDate(isoText, iso),
             brelk::parseDate(modifiedText.toStdString(), DateSettings{}));
}

// What is written into a cell as text is what the cell says and what a reader is given:
// a date that is no date stays that text (the sort ends on it), a number not the row's stays.
void TestResultsList::editedCellsKeepTheirText() {
    ResultsList list;
    const LocalTime noon = LocalTime::at(CivilDate{2006, 10, 24}, 12);
    list.setFound(3, "/a/b.jpg", 3, noon, noon);
    list.setCell(ResultsList::Modified, 3, "not a date");
    QCOMPARE(list.cell(ResultsList::Modified, 3), std::string("not a date"));
    QVERIFY(!list.date(ResultsList::Modified, 3).time);
    QCOMPARE(list.date(ResultsList::Modified, 3).text, std::string_view("not a date"));
    QVERIFY(!brelk::dateOf(list.date(ResultsList::Modified, 3), DateSettings{}));
    QVERIFY(list.date(ResultsList::Created, 3).time == noon); // the other date is untouched
    // A date written as text is read by the reader's settings.
    list.setCell(ResultsList::Created, 3, "05.01.2001");
    QVERIFY(brelk::dateOf(list.date(ResultsList::Created, 3), DateSettings{}) ==
            (CivilDate{2001, 1, 5}));
    // The path rewritten keeps the extension the old one gave; the number its text.
    list.setCell(ResultsList::Path, 3, "/other/name.png");
    QCOMPARE(list.cell(ResultsList::Extension, 3), std::string("jpg"));
    QCOMPARE(list.extension(3), std::string_view("jpg"));
    list.setCell(ResultsList::Number, 3, "99");
    QCOMPARE(list.cell(ResultsList::Number, 3), std::string("99"));
    list.setCell(ResultsList::Number, 3, "3");
    QCOMPARE(list.cell(ResultsList::Number, 3), std::string("3"));
    // An empty row reads as never written, whatever it held.
    list.emptyRow(3);
    for (int column = 0; column < ResultsList::kColumns; ++column) {
        QVERIFY(list.cell(column, 3).empty());
    }
    QVERIFY(!list.date(ResultsList::Created, 3).time);
    QVERIFY(list.date(ResultsList::Created, 3).text.empty());
    QVERIFY(list.path(3).empty());
    // A found file written again over edits drops them.
    list.setCell(ResultsList::Modified, 4, "x");
    list.setCell(ResultsList::Extension, 4, "y");
    list.setFound(4, "/c.tif", 3, noon, noon);
    QCOMPARE(list.cell(ResultsList::Modified, 4), std::string("24.10.2006"));
    QCOMPARE(list.cell(ResultsList::Extension, 4), std::string("tif"));
}

// Typed writes, text writes and emptied rows over long paths, checked against the texts each
// cell should hold; enough bytes are rewritten that the paths are packed anew several times.
void TestResultsList::typedRowsAgreeWithTheirTextsOverRewrites() {
    ResultsList list;
    const DateSettings dates;
    std::map<int, std::array<std::string, ResultsList::kColumns>> expected;
    std::mt19937 random(19700101);
    const auto pick = [&](int bound) { return static_cast<int>(random() % bound); };
    for (int step = 0; step < 20000; ++step) {
        const int row = 1 + pick(200);
        const std::string path =
            longPath(static_cast<char>('a' + pick(26)), static_cast<std::size_t>(500 + pick(1500)),
                     std::to_string(step) + ".e" + std::to_string(pick(3)));
        auto& texts = expected[row];
        switch (pick(6)) {
        case 0: {
            const int column = pick(ResultsList::kColumns);
            const std::string text = pick(3) == 0 ? std::string() : path;
            list.setCell(column, row, text);
            texts[static_cast<std::size_t>(column)] = text;
            break;
        }
        case 1:
            list.emptyRow(row);
            texts = {};
            break;
        default: {
            const LocalTime created{static_cast<std::int64_t>(random()) * 1000 - (1LL << 40)};
            const LocalTime modified{created.seconds + pick(86400 * 400)};
            const std::size_t extension = path.size() - path.rfind('.') - 1;
            list.setFound(row, path, extension, created, modified);
            texts = {std::to_string(row), path, brelk::formatDate(created.date(), dates),
                     brelk::formatDate(modified.date(), dates),
                     path.substr(path.size() - extension)};
        }
        }
        if (step % 97 == 0) {
            for (const auto& [at, cells] : expected) {
                for (int column = 0; column < ResultsList::kColumns; ++column) {
                    QCOMPARE(list.cell(column, at), cells[static_cast<std::size_t>(column)]);
                }
                QCOMPARE(list.path(at), std::string_view(cells[ResultsList::Path]));
                QCOMPARE(list.extension(at), std::string_view(cells[ResultsList::Extension]));
            }
        }
    }
    // Bytes of paths overwritten are given back: at most about twice those still held.
    std::size_t held = 0;
    for (const auto& [at, cells] : expected) {
        held += cells[ResultsList::Path].size();
    }
    QVERIFY2(list.pathBytes() <= 2 * held + (4U << 20), std::to_string(list.pathBytes()).c_str());
}

// A search over the rows of an earlier one writes them again in order: the old paths' bytes
// are given back as it goes, so the list never holds both searches' paths.
void TestResultsList::rowsWrittenAgainInOrderGiveTheirBytesBack() {
    ResultsList list;
    constexpr int kRows = 20000;
    const LocalTime time = LocalTime::at(CivilDate{2006, 10, 24});
    std::size_t held = 0;
    for (int round = 0; round < 3; ++round) {
        held = 0;
        for (int row = 1; row <= kRows; ++row) {
            const std::string path =
                longPath(static_cast<char>('a' + round), 500, std::to_string(row));
            list.setFound(row, path, 0, time, time);
            held += path.size();
        }
        QVERIFY2(list.pathBytes() <= held + (2U << 20), std::to_string(list.pathBytes()).c_str());
        QCOMPARE(list.cell(ResultsList::Path, kRows / 2),
                 longPath(static_cast<char>('a' + round), 500, std::to_string(kRows / 2)));
    }
}

QTEST_GUILESS_MAIN(TestResultsList)
#include "test_results_list.moc"
