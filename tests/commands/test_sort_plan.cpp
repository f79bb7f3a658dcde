// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of a sort against the sort that follows it, row for row: names taken on the disk
// and by earlier rows, twins, rows without a date taken, rows that fail, a FAT destination.
#include "commands/row_dates.h"
#include "commands/search_run.h"
#include "commands/sort_plan.h"
#include "commands/sort_run.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"

#include <QDirIterator>
#include <QTest>

#include <algorithm>
#include <ctime>

using namespace brelk;
using namespace brelk::testing;

namespace {

// Runs planSort over a list of rows and then runSortRows over the same list and destination, and
// demands that the two agree on names, contents, failures and counts. A data table gives each
// case's sources, files already there, settings and expected preview; the test body builds the
// trees from it and fills the list by hand. The preview has to run first, since the test checks
// that it wrote no file before the sort changes the disk. Two further tests cover what both rely
// on: dates read ahead in the order the rows are taken, and a time of day kept from the search.
class QuietScan : public ScanHost {
public:
    void serviceEvents() override {}
    bool stopRequested() const override { return false; }
    bool appendMode() const override { return false; }
    void showCounter(int) override {}
};

// Answers from the same SortChoices that planSort is given, so a difference between preview and
// sort cannot come from the settings. It asks for no stop and hands out no observer, so the sort
// runs to its end by itself.
class PlainHost : public SortHost {
public:
    explicit PlainHost(const SortChoices& choices) : choices_(choices) {}
    void serviceEvents() override {}
    bool stopRequested() const override { return false; }
    void showProgress(int) override {}
    void showSource(const std::string&) override {}
    SortRule rule() const override { return choices_.rule; }
    bool monthLevel() const override { return choices_.month; }
    bool dayLevel() const override { return choices_.day; }
    TransferMode mode() const override { return choices_.mode; }
    bool skipIdentical() const override { return choices_.skipIdentical; }
    bool skipClutter() const override { return choices_.skipClutter; }
    TransferObserver* observer() override { return nullptr; }
    // The text has the same form as the preview's failures, source, colon, description, so the two
    // lists can be compared entry by entry, order included.
    void reportFailure(const std::string& source, const Failure& failure) override {
        failures << QString::fromStdString(source + ": " + failure.describe());
    }

    QStringList failures;

private:
    SortChoices choices_;
};

// "path=content" as its two parts.
std::pair<std::string, std::string> fileOf(const QString& entry) {
    // Splits at the first "=" only: a later "=" stays in the content. "a.jpg=" gives an empty
    // content, which the test takes as a file to list but not to write.
    return {entry.section('=', 0, 0).toStdString(), entry.section('=', 1).toStdString()};
}

// Counts files at every depth, hidden ones too, so a temporary with a dot name left behind would
// show. Folders don't count, so the empty one made for a file that is gone leaves the number as it
// was.
int filesBelow(const std::string& folder) {
    int count = 0;
    QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace

// Qt needs this to carry a SortRule in a test table. It stands outside any namespace and before
// the first addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(brelk::SortRule)

class TestSortPlan : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with the test by its name and the "_data" ending; rename one and the
    // other must follow.
    void previewAgreesWithTheSort_data();
    void previewAgreesWithTheSort();
    void datesAreReadAheadInTheOrderTaken();
    void timeOfDayIsTheSearchs();
};

// Each row's values must come in the order and with the types of the columns added here, while the
// test fetches them by column name. A new column therefore means a new value in every row.
void TestSortPlan::previewAgreesWithTheSort_data() {
    // Sources "path=content" below the source folder; "path=" with no content is listed but
    // gone. Files already in the destination, likewise.
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<SortRule>("rule");
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("skipIdentical");
    QTest::addColumn<bool>("fat");
    // Per row: where it goes below the base, "=" before a twin it is skipped for, "!" a row
    // that fails; then the folders, "+" before one the sort makes, with their files.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("skipClutter"); // "-" in `expected`: a row left alone as clutter
    // x.jpg is on the disk, so the first row gets (2). The second finds (2) given to the first and
    // (3) on the disk, and gets (4); the third gets (5). X.jpg differs in letter case and keeps
    // its name. The folder exists, hence no "+", and its 4 counts only the files the sort adds.
    QTest::newRow("names taken on the disk and by earlier rows")
        << QStringList{"a/x.jpg=1", "b/x.jpg=2", "c/x.jpg=3", "d/X.jpg=4"}
        << QStringList{"jpg/x.jpg=0", "jpg/x (3).jpg=9"} << SortRule::Extension << false << false
        << false << QStringList{"jpg/x (2).jpg", "jpg/x (4).jpg", "jpg/x (5).jpg", "jpg/X.jpg"}
        << QStringList{"jpg/:4"} << false;
    QTest::newRow("moved, the same names")
        << QStringList{"a/x.jpg=1", "b/x.jpg=2", "c/y.png=3"} << QStringList{"jpg/x.jpg=0"}
        << SortRule::Extension << true << false << false
        << QStringList{"jpg/x (2).jpg", "jpg/x (3).jpg", "png/y.png"}
        << QStringList{"jpg/:2", "+png/:1"} << false;
    // The first row differs from x.jpg but equals x (2).jpg, so the search for a twin has to go on
    // past the first name taken. Skipped rows are left out of the folder's count, which is 1 for
    // y.jpg alone.
    QTest::newRow("twins skipped, along their series")
        << QStringList{"a/x.jpg=same", "b/y.jpg=new", "c/x.jpg=other"}
        << QStringList{"jpg/x.jpg=other", "jpg/x (2).jpg=same"} << SortRule::Extension << false
        << true << false << QStringList{"=jpg/x (2).jpg", "jpg/y.jpg", "=jpg/x.jpg"}
        << QStringList{"jpg/:1"} << false;
    // The same content as the file there, but with skipIdentical off it is just a name taken: the
    // copy becomes x (2).jpg.
    QTest::newRow("twins written when not skipped")
        << QStringList{"a/x.jpg=same"} << QStringList{"jpg/x.jpg=same"} << SortRule::Extension
        << false << false << false << QStringList{"jpg/x (2).jpg"} << QStringList{"jpg/:1"}
        << false;
    // The two files of 2001 are not neighbours in the list, yet they share one folder entry with a
    // count of 2.
    QTest::newRow("by date taken, undated rows by their mtime")
        << QStringList{"a.jpg=DATE 2001-02-03", "b.jpg=no date", "c.jpg=DATE 2001-05-06"}
        << QStringList{} << SortRule::DateTaken << false << false << false
        << QStringList{"2001/a.jpg", "2006/b.jpg", "2001/c.jpg"}
        << QStringList{"+2001/:2", "+2006/:1"} << false;
    // "txt" is a plain file here, so neither text file can have its folder and both fail, while
    // the png between them still goes through.
    QTest::newRow("a source gone, a file where a folder goes, a new folder")
        << QStringList{"a.jpg=", "b.txt=1", "c.png=2", "d.txt=3"} << QStringList{"txt=a file"}
        << SortRule::Extension << false << false
        << false
        // The sort makes the folder of a file that is gone.
        << QStringList{"!", "!", "png/c.png", "!"} << QStringList{"+jpg/:0", "+png/:1"} << false;
    // Names are compared after the forbidden characters are replaced: a:b.jpg becomes a_b.jpg,
    // which A_B.jpg then meets when case is ignored. The second file keeps its own letter case and
    // gets (2).
    QTest::newRow("FAT: names made safe, letter case ignored")
        << QStringList{"a/a:b.jpg=1", "b/A_B.jpg=2", "c/IMG.JPG=3", "d/img.jpg=4", "e/q?.jpg=5"}
        << QStringList{} << SortRule::Extension << false << false << true
        << QStringList{"jpg/a_b.jpg", "jpg/A_B (2).jpg", "jpg/IMG.JPG", "jpg/img (2).jpg",
                       "jpg/q_.jpg"}
        << QStringList{"+jpg/:5"} << false;
    // The metadata first, then the name (a UTC one by the zone's rules: TZ=Europe/Berlin), then
    // the modification date, for a name that holds no real date.
    QTest::newRow("by date taken, dates in the names")
        << QStringList{"IMG_20190714_233000.jpg=x", "PXL_20181231_233000000.jpg=x",
                       "IMG_20181231_233000.jpg=x", "IMG-20180101-WA0001.jpg=x",
                       "IMG_20191314_233000.jpg=x", "IMG_20150101_000000.jpg=DATE 2001-05-06"}
        << QStringList{} << SortRule::DateTaken << false << false << false
        << QStringList{"2019/IMG_20190714_233000.jpg", "2019/PXL_20181231_233000000.jpg",
                       "2018/IMG_20181231_233000.jpg", "2018/IMG-20180101-WA0001.jpg",
                       "2006/IMG_20191314_233000.jpg", "2001/IMG_20150101_000000.jpg"}
        << QStringList{"+2001/:1", "+2006/:1", "+2018/:2", "+2019/:2"} << false;
    // One list for three cases, so that only the settings differ between them.
    const QStringList card{"DCIM/100CANON/IMG_1.JPG=1", "DCIM/100CANON/._IMG_1.JPG=2",
                           ".DS_Store=3", "MISC/AUTPRINT.MRK=4", "DCIM/CANONMSC/M0100.CTG=5"};
    QTest::newRow("card clutter skipped")
        << card << QStringList{} << SortRule::Extension << false << false << false
        << QStringList{"jpg/IMG_1.JPG", "-", "-", "-", "-"} << QStringList{"+jpg/:1"} << true;
    QTest::newRow("card clutter skipped, moved, by date taken")
        << card << QStringList{} << SortRule::DateTaken << true << false << false
        << QStringList{"2006/IMG_1.JPG", "-", "-", "-", "-"} << QStringList{"+2006/:1"} << true;
    // The part after the last dot names the folder, in lower case, so .DS_Store goes to ds_store.
    // The folders are expected in alphabetical order, not in the order of the rows.
    QTest::newRow("card clutter sorted when not skipped")
        << card << QStringList{} << SortRule::Extension << false << false << false
        << QStringList{"jpg/IMG_1.JPG", "jpg/._IMG_1.JPG", "ds_store/.DS_Store", "mrk/AUTPRINT.MRK",
                       "ctg/M0100.CTG"}
        << QStringList{"+ctg/:1", "+ds_store/:1", "+jpg/:2", "+mrk/:1"} << false;
}

void TestSortPlan::previewAgreesWithTheSort() {
    QFETCH(QStringList, sources);
    QFETCH(QStringList, existing);
    QFETCH(SortRule, rule);
    QFETCH(bool, move);
    QFETCH(bool, skipIdentical);
    QFETCH(bool, fat);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, folders);
    QFETCH(bool, skipClutter);
    const TestTree root;
    const std::string from = root.folder("from");
    BRELK_MAKE_DISK_IF(fat, disk, DiskKind::Fat32, root.path("fat"));
    // The closing slash matters: paths are appended to base directly, and the preview's folders
    // are cut at base.size() to get the part below it.
    const std::string base = (fat ? disk->path() : root.folder("to")) + "/";
    for (const QString& entry : existing) {
        const auto [path, content] = fileOf(entry);
        QVERIFY(makeFolders(parentOf(base + path)));
        QVERIFY(writeFile(base + path, content));
    }
    ResultsList list;
    // Row 0 holds no file, so the list needs one row more than there are sources, and source
    // number row - 1 belongs to list row `row`.
    list.setRowCount(static_cast<int>(sources.size()) + 1);
    std::vector<std::string> contents;
    for (int row = 1; row <= sources.size(); ++row) {
        const auto [path, content] = fileOf(sources.at(row - 1));
        const std::string source = from + "/" + path;
        if (!content.empty()) {
            QVERIFY(makeFolders(parentOf(source)));
            // Noon UTC of the day given in the Modified cell below, so a row without a date taken
            // lands in 2006 whether the cell or the file is asked.
            QVERIFY(writeFile(source, content, 1161691200)); // 2006-10-24
        }
        // Kept for files that are gone as well, so that contents[i] stays in step with
        // plan.rows[i].
        contents.push_back(content);
        list.setCell(ResultsList::Path, row, source);
        list.setCell(ResultsList::Modified, row, "24.10.2006");
        // Lower-cased, so that IMG.JPG and img.jpg share the folder jpg.
        list.setCell(
            ResultsList::Extension, row,
            QString::fromStdString(path.substr(path.rfind('.') + 1)).toLower().toStdString());
    }
    SortChoices choices;
    choices.rule = rule;
    choices.mode = move ? TransferMode::Move : TransferMode::Copy;
    choices.skipIdentical = skipIdentical;
    choices.skipClutter = skipClutter;
    DateReaderOptions options;
    options.program = MISBEHAVING_READER;
    DateReaders readers(options);

    const SortPlan plan = planSort(list, list.rowCount(), base, DateSettings{}, choices, &readers);
    QVERIFY(plan.completed);
    QStringList planned;
    QStringList plannedFailures;
    int skipped = 0;
    int undated = 0;
    int transferred = 0;
    int clutter = 0;
    int named = 0;
    for (const PlannedRow& row : plan.rows) {
        // Dealt with before the switch because such a row has an empty folder, which would fail
        // the check for the base prefix just below.
        if (row.step == PlannedStep::SkipClutter) {
            // Left alone: no folder, no name, no date read.
            QVERIFY(row.folder.empty() && row.name.empty() && !row.taken);
            planned << "-";
            ++clutter;
            continue;
        }
        // Makes sure the folder begins with base before substr cuts that many characters off it.
        QCOMPARE(row.folder.compare(0, base.size(), base), 0);
        const QString where = QString::fromStdString(row.folder.substr(base.size()) + row.name);
        switch (row.step) {
        case PlannedStep::Transfer:
            planned << where;
            ++transferred;
            break;
        case PlannedStep::SkipIdentical:
            planned << "=" + where;
            ++skipped;
            break;
        // No case expects this mark, nor the "~" further down; a row with either step shows up as
        // a readable mismatch in the comparison of `planned`.
        case PlannedStep::Stays:
            planned << "stays " + where;
            break;
        case PlannedStep::SkipClutter:
            break;
        case PlannedStep::SkipSorted:
            planned << "~" + QString::fromStdString(row.twin);
            ++skipped;
            break;
        case PlannedStep::Fails:
            // Checked before the failure is read through the arrow below, which needs one to be
            // there.
            QVERIFY(row.failure.has_value());
            planned << "!";
            plannedFailures << QString::fromStdString(row.source + ": " + row.failure->describe());
            break;
        }
        // Counted after the switch, so rows that are skipped or fail count too; clutter has
        // already left the loop.
        undated += row.taken == TakenOutcome::None ? 1 : 0;
        named += row.taken == TakenOutcome::FileName ? 1 : 0;
    }
    QCOMPARE(planned, expected);
    QStringList plannedFolders;
    for (const PlannedFolder& folder : plan.folders) {
        plannedFolders << QString::fromStdString((folder.made ? "+" : "") +
                                                 folder.path.substr(base.size()) + ":" +
                                                 std::to_string(folder.files));
    }
    QCOMPARE(plannedFolders, folders);
    // Must stay ahead of runSortRows: afterwards the sort's own files would hide one written by
    // the preview.
    QCOMPARE(filesBelow(base), static_cast<int>(existing.size())); // nothing written

    PlainHost host(choices);
    const Result<SortSummary> sorted =
        runSortRows(list, list.rowCount(), base, DateSettings{}, host, &readers);
    QVERIFY(sorted && sorted.value().completed);
    QCOMPARE(host.failures, plannedFailures);
    // Here `skipped` holds both kinds of skipped row, SkipIdentical and SkipSorted, which the sort
    // reports as one number.
    QCOMPARE(sorted.value().identical, skipped);
    QCOMPARE(sorted.value().undated, undated);
    QCOMPARE(sorted.value().clutter, clutter);
    QCOMPARE(sorted.value().namedDate, named);
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        const PlannedRow& row = plan.rows[i];
        if (row.step == PlannedStep::Transfer) {
            // Reading the content and not just testing for the file catches two rows that swapped
            // names, such as x (4).jpg and x (5).jpg in the first case.
            QCOMPARE(readFile(row.folder + row.name), contents[i]);
        }
    }
    // A skipped file stays where it was, whether copied or moved.
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        if (plan.rows[i].step == PlannedStep::SkipClutter) {
            QCOMPARE(readFile(plan.rows[i].source), contents[i]);
        }
    }
    // No file the preview did not name.
    QCOMPARE(filesBelow(base), static_cast<int>(existing.size()) + transferred);
}

// With companions rows come out of the list's order: the rows after the one taken, in that
// order, are queued for their dates, so every reader has work (before, a row far down the list
// queued nothing ahead of it and the rest were read one by one).
void TestSortPlan::datesAreReadAheadInTheOrderTaken() {
    const TestTree root;
    const int rows = 300;
    ResultsList list;
    list.setRowCount(rows + 1);
    for (int row = 1; row <= rows; ++row) {
        // Built by appending: GCC 12 at -O3 warns of an overlapping copy in "f" + ... + ".jpg".
        std::string name = "f";
        name += std::to_string(row);
        name += ".jpg";
        const std::string path = root.path(name);
        QVERIFY(writeFile(path, "no photo"));
        list.setCell(ResultsList::Path, row, path);
    }
    // From 300 down to 1: the first row taken is the last of the list, so reading ahead by list
    // position would find nothing after it.
    std::vector<int> order;
    for (int row = rows; row >= 1; --row) {
        order.push_back(row);
    }
    DateReaders readers;
    RowDates dates(list, rows + 1, &readers);
    // The order has to be known before the first take, since that call is what queues the rows
    // after it.
    dates.followOrder(order);
    QVERIFY(dates.take(order[0], [] { return true; }));
    // A lower bound, not the exact length of the queue. The message prints the number found.
    QVERIFY2(readers.pending() >= 32, std::to_string(readers.pending()).c_str());
    for (std::size_t at = 1; at < order.size(); ++at) {
        QVERIFY(dates.take(order[at], [] { return true; }));
    }
    // Once each row has been taken, nothing may be left waiting: no date was queued twice or for a
    // row outside the order.
    QCOMPARE(readers.pending(), std::size_t{0});
}

// A name's time of day under the modification date is the one the search found with that date,
// not a second look at the file: touched after the search, it is still named by that time.
void TestSortPlan::timeOfDayIsTheSearchs() {
    const TestTree root;
    const std::string from = root.folder("from");
    const std::string base = root.folder("to") + "/";
    const std::time_t found = 1161698709; // 2006-10-24 14:05:09 UTC
    QVERIFY(writeFile(from + "/shot.jpg", "x", found));
    ResultsList list;
    list.reset();
    QuietScan scan;
    QVERIFY(runSearch(from, "*.*", list, DateSettings{}, scan).ok());
    // Row 0 and the one file found.
    QCOMPARE(list.rowCount(), 2);
    // Three hours, one minute and one second later, so hour, minute and second all change:
    // 14:05:09 becomes 17:06:10. A second look at the file would give a wrong name in each part.
    QVERIFY(setMtime(from + "/shot.jpg", found + 3 * 3600 + 61));
    std::tm local{};
    // The name is expected in local time, so it is worked out in whatever zone the test runs in;
    // under UTC it is 14-05-09.jpg.
    QVERIFY(::localtime_r(&found, &local) != nullptr);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%02d-%02d-%02d.jpg", local.tm_hour, local.tm_min,
                  local.tm_sec);
    SortChoices choices;
    choices.rule = SortRule::ModificationDate;
    // The template holds no extension, yet the planned name is expected to end in .jpg.
    const TemplateParse names = parseTemplate("{hour}-{minute}-{second}", TemplateUse::Name);
    QVERIFY(names.ok());
    choices.names = names.value;
    // No date readers are passed, as the rule here is the modification date.
    const SortPlan plan = planSort(list, list.rowCount(), base, DateSettings{}, choices);
    QCOMPARE(plan.rows.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(plan.rows[0].name), QString::fromLatin1(expected));
}

// Builds a main without a GUI application, so the test needs no display. The moc file is included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSortPlan)
#include "test_sort_plan.moc"
