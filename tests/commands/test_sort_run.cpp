// SPDX-License-Identifier: GPL-3.0-or-later
// The sort's rows without a window: what the host is told, and the summary it shows at the end.
#include "commands/sort_run.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "text/sort_summary_text.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace brelk;

namespace {

// A host that sorts by extension, copies, and cancels the file named `cancelled` in its
// "progress window".
class RecordingHost : public SortHost, public TransferObserver {
public:
    void serviceEvents() override { ++serviced; }
    bool stopRequested() const override {
        return stopAfterServicing > 0 && serviced >= stopAfterServicing;
    }
    void showProgress(int row) override {
        if (atRow) {
            atRow(row);
        }
    }
    void showSource(const std::string&) override {}
    SortRule rule() const override { return sortRule; }
    bool monthLevel() const override { return false; }
    bool dayLevel() const override { return false; }
    TransferMode mode() const override { return transferMode; }
    bool skipIdentical() const override { return skipTwins; }
    TransferObserver* observer() override { return this; }
    void reportFailure(const std::string& source, const brelk::Failure& failure) override {
        failures.push_back(source + ": " + failure.describe());
    }
    void sortEnded(const SortSummary& summary) override { ended.push_back(summary); }

    void begin(const std::string& source, std::uint64_t) override { current = source; }
    bool progress(std::uint64_t, std::uint64_t) override {
        return current.size() < cancelled.size() ||
               current.compare(current.size() - cancelled.size(), cancelled.size(), cancelled) != 0;
    }
    void end() override {}

    // What someone else does to the disk as the row comes.
    std::function<void(int row)> atRow;
    SortRule sortRule = SortRule::Extension;
    int serviced = 0;
    int stopAfterServicing = 0; // "Отмена" once the window was serviced this often; 0: never
    TransferMode transferMode = TransferMode::Copy;
    bool skipTwins = false;
    std::string cancelled;
    std::string current;
    std::vector<std::string> failures;
    std::vector<SortSummary> ended; // each summary the sort ended with
};

// A list of `count` rows of files "<i>.jpg" in `from`, sorted by extension.
ResultsList jpegRows(const std::string& from, int count) {
    ResultsList list;
    list.setRowCount(count + 1);
    for (int row = 1; row <= count; ++row) {
        const std::string source = from + "/" + std::to_string(row) + ".jpg";
        testing::writeFile(source, "row " + std::to_string(row));
        list.setCell(ResultsList::Path, row, source);
        list.setCell(ResultsList::Extension, row, "jpg");
    }
    return list;
}

} // namespace

Q_DECLARE_METATYPE(brelk::TransferMode)
Q_DECLARE_METATYPE(brelk::StopReason)
Q_DECLARE_METATYPE(brelk::testing::DiskKind)
Q_DECLARE_METATYPE(std::vector<int>)

class TestSortRun : public QObject {
    Q_OBJECT
private slots:
    void cancelInTheProgressWindowSkipsThatFileWithoutABox();
    void folderRenamedAwayIsOpenedAgainAtItsPath_data();
    void folderRenamedAwayIsOpenedAgainAtItsPath();
    void removedFolderIsNamedAsTheMissingOne_data();
    void removedFolderIsNamedAsTheMissingOne();
    void dateTakenSortGoesOnPastFailingReaders();
    void eachDateSaysWhereItCameFrom();
    void stopWhileADateReaderHangs();
    void summaryCountsWhatTheSortDid_data();
    void summaryCountsWhatTheSortDid();
    void diskThatFailsEveryFileStopsAfterTheGroup_data();
    void diskThatFailsEveryFileStopsAfterTheGroup();
    void summaryText_data();
    void summaryText();
    void summaryTextOfFilesSetAside_data();
    void summaryTextOfFilesSetAside();
    void reportText();
};

void TestSortRun::folderRenamedAwayIsOpenedAgainAtItsPath_data() {
    QTest::addColumn<testing::DiskKind>("kind");
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<bool>("onDisk"); // on a disk of its own (the kind), else the test's folder
    QTest::newRow("copy") << testing::DiskKind::Ext4 << TransferMode::Copy << false;
    // Through FUSE the disk's program knows folders by their path: a folder renamed away is
    // still renamed, not removed.
    QTest::newRow("copy onto FAT32") << testing::DiskKind::Fat32 << TransferMode::Copy << true;
    QTest::newRow("copy onto exFAT") << testing::DiskKind::ExFat << TransferMode::Copy << true;
    QTest::newRow("move onto FAT32") << testing::DiskKind::Fat32 << TransferMode::Move << true;
}

// The day folder is renamed away by someone at row 2: the files of that group still go into it
// (its kept descriptor) or fail saying where it went, but the rows of the next group go where
// the path leads now.
void TestSortRun::folderRenamedAwayIsOpenedAgainAtItsPath() {
    QFETCH(testing::DiskKind, kind);
    QFETCH(TransferMode, mode);
    QFETCH(bool, onDisk);
    const testing::TestTree root;
    const std::string from = root.folder("from");
    BRELK_MAKE_DISK_IF(onDisk, disk, kind, root.path("disk"), 64);
    const std::string to = onDisk ? root.path("disk/to/") : root.path("to/");
    // Past one group of 1,000 files; through FUSE, within one.
    const int kRows = onDisk ? 40 : 1010;
    const ResultsList list = jpegRows(from, kRows);
    RecordingHost host;
    host.cancelled = "/none";
    host.transferMode = mode;
    host.atRow = [&](int row) {
        if (row == 2) {
            QCOMPARE(std::rename((to + "jpg").c_str(), (to + "old").c_str()), 0);
        }
    };
    const Result<SortSummary> sorted = runSortRows(list, kRows + 1, to, DateSettings{}, host);
    QVERIFY(sorted.ok() && sorted.value().completed);
    // A file that could not follow its folder is told as such, with where the folder went.
    const Failure renamed = failureOf(FailureKind::FolderRenamed, to + "old/");
    for (const std::string& failure : host.failures) {
        QVERIFY2(failure.find(renamed.describe()) != std::string::npos, failure.c_str());
    }
    QCOMPARE(testing::readFile(to + "old/1.jpg"), std::string("row 1"));
    if (kRows > 1000) {
        QCOMPARE(testing::readFile(to + "jpg/" + std::to_string(kRows) + ".jpg"),
                 "row " + std::to_string(kRows));
    }
    int inOld = 0;
    int atPath = 0;
    int kept = 0;
    for (int row = 1; row <= kRows; ++row) {
        const std::string name = std::to_string(row) + ".jpg";
        const bool old = testing::exists(to + "old/" + name);
        const bool path = testing::exists(to + "jpg/" + name);
        const bool source = testing::exists(from + "/" + name);
        QVERIFY2(int(old) + int(path) <= 1, name.c_str()); // never twice
        QVERIFY2(old || path || source, name.c_str());     // never lost
        QVERIFY2(mode == TransferMode::Copy || !source || !(old || path), name.c_str());
        inOld += old ? 1 : 0;
        atPath += path ? 1 : 0;
        kept += old || path ? 0 : 1;
    }
    // Each file not in either folder is reported, and at most one group went on into the
    // renamed folder.
    QCOMPARE(kept, int(host.failures.size()));
    QVERIFY2(atPath >= kRows - 1000, qPrintable(QString::number(atPath)));
    QCOMPARE(inOld + atPath + kept, kRows);
}

void TestSortRun::removedFolderIsNamedAsTheMissingOne_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<std::vector<int>>("failing");
    // A copy waits in the group for its name: row 1's folder went before it got one.
    QTest::newRow("copy") << TransferMode::Copy << std::vector<int>{1, 2};
    // A move within one disk is renamed at once: row 1 was in the folder removed.
    QTest::newRow("move") << TransferMode::Move << std::vector<int>{2};
}

// The day folder is removed by someone at row 2: the rows that needed it fail naming the
// folder, not the file (which is still there); the next row makes the folder again.
void TestSortRun::removedFolderIsNamedAsTheMissingOne() {
    QFETCH(TransferMode, mode);
    QFETCH(std::vector<int>, failing);
    const testing::TestTree root;
    const std::string from = root.folder("from");
    const std::string to = root.path("to/");
    const ResultsList list = jpegRows(from, 3);
    RecordingHost host;
    host.cancelled = "/none";
    host.transferMode = mode;
    host.atRow = [&](int row) {
        if (row == 2) {
            testing::removeTree(to + "jpg");
        }
    };
    const Result<SortSummary> sorted = runSortRows(list, 4, to, DateSettings{}, host);
    QVERIFY(sorted.ok() && sorted.value().completed);
    const Failure removed = failureFromError(ENOENT, to + "jpg/", FailureStep::PlacingInFolder);
    std::vector<std::string> expected;
    for (const int row : failing) {
        const std::string source = from + "/" + std::to_string(row) + ".jpg";
        expected.push_back(source + ": " + removed.describe());
        QCOMPARE(testing::readFile(source), "row " + std::to_string(row));
    }
    std::sort(host.failures.begin(), host.failures.end());
    QCOMPARE(host.failures, expected);
    QCOMPARE(testing::readFile(to + "jpg/3.jpg"), std::string("row 3"));
}

void TestSortRun::cancelInTheProgressWindowSkipsThatFileWithoutABox() {
    const testing::TestTree root;
    const std::string from = root.path("from");
    const std::string to = root.path("to/");
    QVERIFY(testing::makeFolders(from));
    ResultsList list;
    list.setRowCount(4);
    int row = 1;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QVERIFY(testing::writeFile(from + "/" + name, "data"));
        list.setCell(ResultsList::Path, row, from + "/" + name);
        list.setCell(ResultsList::Extension, row, "jpg");
        ++row;
    }
    RecordingHost host;
    host.cancelled = "/b.jpg";
    const Result<SortSummary> sorted = runSortRows(list, 4, to, DateSettings{}, host);
    QVERIFY(sorted.ok() && sorted.value().completed);
    QCOMPARE(host.failures, std::vector<std::string>{});
    // Not failed, yet not done: the summary says so.
    QCOMPARE(sorted.value().notDone, 1);
    QVERIFY(QFile::exists(QString::fromStdString(to + "jpg/a.jpg")));
    QVERIFY(!QFile::exists(QString::fromStdString(to + "jpg/b.jpg")));
    QVERIFY(QFile::exists(QString::fromStdString(to + "jpg/c.jpg")));
    QCOMPARE(QDir(QString::fromStdString(to + "jpg"))
                 .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(),
             2); // no temporary left of the cancelled one
}

// Rows sorted by date taken: a reader that crashes costs its row the date taken and nothing
// else; the summary counts that row apart from one that has no date.
void TestSortRun::dateTakenSortGoesOnPastFailingReaders() {
    const testing::TestTree root;
    const std::string from = root.folder("from");
    const std::string to = root.folder("to") + "/";
    const std::vector<std::string> contents = {"DATE 2001-02-03", "CRASH", "no date", "SPIN",
                                               "DATE 2002-03-04"};
    ResultsList list;
    list.setRowCount(static_cast<int>(contents.size()) + 1);
    for (int row = 1; row <= static_cast<int>(contents.size()); ++row) {
        const std::string source = from + "/" + std::to_string(row) + ".jpg";
        QVERIFY(testing::writeFile(source, contents[static_cast<std::size_t>(row - 1)]));
        list.setCell(ResultsList::Path, row, source);
        list.setCell(ResultsList::Modified, row, "24.10.2006");
    }
    DateReaderOptions options;
    options.program = MISBEHAVING_READER;
    options.readers = 2;
    options.cpuPerFile = std::chrono::milliseconds(300);
    DateReaders readers(options);
    RecordingHost host;
    host.cancelled = "/none";
    host.sortRule = SortRule::DateTaken;
    const Result<SortSummary> sorted =
        runSortRows(list, list.rowCount(), to, DateSettings{}, host, &readers);
    QVERIFY(sorted);
    QVERIFY(sorted.value().completed);
    QCOMPARE(sorted.value().undated, 1);
    QCOMPARE(sorted.value().unreadable, 2);
    QCOMPARE(host.failures, std::vector<std::string>{});
    QVERIFY(host.failures.empty());
    QCOMPARE(testing::readFile(to + "2001/1.jpg"), std::string("DATE 2001-02-03"));
    QCOMPARE(testing::readFile(to + "2002/5.jpg"), std::string("DATE 2002-03-04"));
    for (const char* fallenBack : {"2.jpg", "3.jpg", "4.jpg"}) {
        QVERIFY2(testing::exists(to + "2006/" + fallenBack), fallenBack);
    }
}

// A made tree of each source a date can come from: the summary counts them, each row's source is
// kept for --json, and every file sorted by its modification date for want of a date taken is a
// note in the report, which still says there were no errors.
void TestSortRun::eachDateSaysWhereItCameFrom() {
    const testing::TestTree root;
    const std::string from = root.folder("from");
    const std::string to = root.folder("to") + "/";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"exif.jpg", "DATE 2001-02-03"},
        {"xmp.jpg", "DATE 2002-03-04 XMP"},
        {"clip.mp4", "DATE 2003-04-05 VIDEO"},
        {"IMG_20190714_233000.jpg", "no date"},
        {"plain.jpg", "no date"},
        {"broken.jpg", "CRASH"},
        {"second.jpg", "DATE 2004-05-06"}};
    ResultsList list;
    list.setRowCount(static_cast<int>(files.size()) + 1);
    for (int row = 1; row <= static_cast<int>(files.size()); ++row) {
        const auto& [name, content] = files[static_cast<std::size_t>(row - 1)];
        QVERIFY(testing::writeFile(from + "/" + name, content));
        list.setCell(ResultsList::Path, row, from + "/" + name);
        list.setCell(ResultsList::Modified, row, "24.10.2006");
    }
    DateReaderOptions options;
    options.program = MISBEHAVING_READER;
    options.readers = 2;
    DateReaders readers(options);
    RecordingHost host;
    host.cancelled = "/none";
    host.sortRule = SortRule::DateTaken;
    const Result<SortSummary> sorted =
        runSortRows(list, list.rowCount(), to, DateSettings{}, host, &readers);
    QVERIFY(sorted && sorted.value().completed);
    const SortSummary& summary = sorted.value();
    QCOMPARE(summary.exifDate, 2);
    QCOMPARE(summary.xmpDate, 1);
    QCOMPARE(summary.videoDate, 1);
    QCOMPARE(summary.namedDate, 1);
    QCOMPARE(summary.undated, 1);
    QCOMPARE(summary.unreadable, 1);
    QCOMPARE(summary.copied, 7);
    const std::vector<DateSource> sources = {
        DateSource::None,     DateSource::Exif,     DateSource::Xmp,      DateSource::Video,
        DateSource::FileName, DateSource::Modified, DateSource::Modified, DateSource::Exif};
    QCOMPARE(summary.dateSources, sources);
    QCOMPARE(summary.notes.size(), std::size_t{2});
    QCOMPARE(summary.notes[0].source, from + "/plain.jpg");
    QCOMPARE(summary.notes[0].kind, NoteKind::NoDateTaken);
    QCOMPARE(summary.notes[1].source, from + "/broken.jpg");
    QCOMPARE(summary.notes[1].kind, NoteKind::DateUnreadable);
    QCOMPARE(host.failures, std::vector<std::string>{});
    QVERIFY(testing::exists(to + "2019/IMG_20190714_233000.jpg"));
    QVERIFY(testing::exists(to + "2006/broken.jpg"));
    QCOMPARE(QString::fromStdString(sortSummaryText(summary)),
             "Скопировано 7 файлов; Дата съёмки не найдена у 1 файла: взята дата изменения; "
             "Дату съёмки не удалось прочитать у 1 файла: взята дата изменения; Дата из имени "
             "файла: 1; Дата из EXIF: 2; Дата из XMP: 1; Дата из видео: 1");
    QCOMPARE(QString::fromStdString(sortReportText(summary)),
             QString::fromStdString(sortSummaryText(summary)) +
                 "\n\nОшибок нет\n\nПримечания:\n\n" + QString::fromStdString(from) +
                 "/plain.jpg\n    Дата съёмки не найдена: взята дата изменения\n\n" +
                 QString::fromStdString(from) +
                 "/broken.jpg\n    Дату съёмки не удалось прочитать: взята дата изменения\n");
    // Sorted by modification date, no date taken is read: no count, no note.
    const std::string again = root.folder("again") + "/";
    host.sortRule = SortRule::ModificationDate;
    const Result<SortSummary> byModified =
        runSortRows(list, list.rowCount(), again, DateSettings{}, host, &readers);
    QVERIFY(byModified);
    QCOMPARE(QString::fromStdString(sortSummaryText(byModified.value())), "Скопировано 7 файлов");
    QVERIFY(byModified.value().notes.empty());
    QCOMPARE(byModified.value().dateSources.back(), DateSource::Modified);
}

// "Отмена" while the date of the next row is being read by a reader that hangs: the sort stops
// at once, the rows before it sorted, that row and the ones after it left where they are.
void TestSortRun::stopWhileADateReaderHangs() {
    const testing::TestTree root;
    const std::string from = root.folder("from");
    const std::string to = root.folder("to") + "/";
    ResultsList list;
    list.setRowCount(3);
    for (int row = 1; row <= 2; ++row) {
        const std::string source = from + "/" + std::to_string(row) + ".jpg";
        QVERIFY(testing::writeFile(source, row == 1 ? "DATE 2001-02-03" : "WAIT"));
        list.setCell(ResultsList::Path, row, source);
        list.setCell(ResultsList::Modified, row, "24.10.2006");
    }
    DateReaderOptions options;
    options.program = MISBEHAVING_READER;
    options.readers = 1;
    options.wallPerFile = std::chrono::minutes(10);
    DateReaders readers(options);
    RecordingHost host;
    host.cancelled = "/none";
    host.sortRule = SortRule::DateTaken;
    // "Отмена" while row 2's date is awaited: three servicings after that row showed.
    host.atRow = [&host](int row) {
        if (row == 2) {
            host.stopAfterServicing = host.serviced + 3;
        }
    };
    const Result<SortSummary> sorted = runSortRows(list, 3, to, DateSettings{}, host, &readers);
    QVERIFY(sorted);
    QVERIFY(!sorted.value().completed);
    QVERIFY(testing::exists(to + "2001/1.jpg"));
    QVERIFY(testing::exists(from + "/2.jpg"));
    QVERIFY(!testing::exists(to + "2006"));
}

void TestSortRun::summaryCountsWhatTheSortDid_data() {
    // Per row: '.' a file, 't' a file whose identical twin is in the destination already, 'x' a
    // file that is gone, 'd' a row whose date text is no date.
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("moveFrom"); // rows from this one on are moved; 0: all copied
    QTest::addColumn<int>("stopAt");   // "Отмена" before this row; 0: never
    QTest::addColumn<bool>("completed");
    QTest::addColumn<int>("copied");
    QTest::addColumn<int>("moved");
    QTest::addColumn<int>("identical");
    QTest::addColumn<QString>("failed"); // the rows that failed
    QTest::addColumn<int>("notDone");    // the rows never begun
    QTest::newRow("copies") << "..." << 0 << 0 << true << 3 << 0 << 0 << "" << 0;
    QTest::newRow("moves, a twin, a file gone")
        << ".tx." << 1 << 0 << true << 0 << 2 << 1 << "3" << 0;
    QTest::newRow("mode changed during the sort")
        << "...." << 3 << 0 << true << 2 << 2 << 0 << "" << 0;
    QTest::newRow("cancelled") << "x...." << 0 << 4 << false << 2 << 0 << 0 << "1" << 2;
    // The row's error is shown by the window, yet the report lists it too.
    QTest::newRow("a date that is no date")
        << "x.d." << 0 << 0 << false << 1 << 0 << 0 << "13" << 1;
}

// The summary a sort ends with, on every way out: the files copied and moved as the mode was
// at their row, the twins skipped, and every failure with its row's source.
void TestSortRun::summaryCountsWhatTheSortDid() {
    QFETCH(QString, rows);
    QFETCH(int, moveFrom);
    QFETCH(int, stopAt);
    QFETCH(bool, completed);
    QFETCH(int, copied);
    QFETCH(int, moved);
    QFETCH(int, identical);
    QFETCH(QString, failed);
    QFETCH(int, notDone);
    const testing::TestTree root;
    const std::string from = root.folder("from");
    const std::string to = root.folder("to") + "/";
    QVERIFY(testing::makeFolders(to + "2006"));
    ResultsList list;
    list.setRowCount(static_cast<int>(rows.size()) + 1);
    for (int row = 1; row <= rows.size(); ++row) {
        const char kind = rows.at(row - 1).toLatin1();
        const std::string name = std::to_string(row) + ".jpg";
        if (kind != 'x') {
            QVERIFY(testing::writeFile(from + "/" + name, "row " + std::to_string(row)));
        }
        if (kind == 't') {
            QVERIFY(testing::writeFile(to + "2006/" + name, "row " + std::to_string(row)));
        }
        list.setCell(ResultsList::Path, row, from + "/" + name);
        list.setCell(ResultsList::Modified, row, kind == 'd' ? "no date" : "24.10.2006");
    }
    RecordingHost host;
    host.cancelled = "/none";
    host.sortRule = SortRule::ModificationDate;
    host.skipTwins = true;
    host.stopAfterServicing = stopAt;
    host.atRow = [&](int row) {
        host.transferMode =
            moveFrom > 0 && row >= moveFrom ? TransferMode::Move : TransferMode::Copy;
    };
    const Result<SortSummary> sorted = runSortRows(list, list.rowCount(), to, DateSettings{}, host);
    QCOMPARE(sorted.ok(), !rows.contains('d'));
    QCOMPARE(host.ended.size(), std::size_t{1});
    const SortSummary& summary = host.ended.front();
    if (sorted) {
        QCOMPARE(sorted.value().failures.size(), summary.failures.size());
    }
    QCOMPARE(summary.completed, completed);
    QCOMPARE(summary.copied, copied);
    QCOMPARE(summary.moved, moved);
    QCOMPARE(summary.identical, identical);
    QCOMPARE(summary.notDone, notDone);
    QCOMPARE(summary.stop, stopAt > 0 ? StopReason::User : StopReason::None);
    QString failedRows;
    for (const FailedFile& file : summary.failures) {
        failedRows += QString::fromStdString(file.source).section('/', -1).section('.', 0, 0);
    }
    QCOMPARE(failedRows, failed);
    // Each failure but the date's got its box.
    QCOMPARE(host.failures.size(), static_cast<std::size_t>(failed.size() - rows.count('d')));
}

void TestSortRun::diskThatFailsEveryFileStopsAfterTheGroup_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("error");
    // Files of 100 KiB onto 2 MiB: the disk is full after about 19.
    QTest::newRow("full in the middle") << "full" << ENOSPC;
    // Read-only from the start, found by no check before (a window checks; this is the rows).
    QTest::newRow("read-only, the folder there") << "read-only" << EROFS;
    QTest::newRow("read-only, the folder to make") << "read-only, no folder" << EROFS;
}

// A failure every later file would meet too stops the sort after the group begun: told once,
// every row accounted for as copied, failed (in the report) or not done, and the copies whole.
// Small copies are written on threads, which meet the failure some rows after the calling
// thread staged them, at the latest when their group of 1,000 is committed: more rows than a
// group, so that the stop comes before the last whatever the threads' pace.
void TestSortRun::diskThatFailsEveryFileStopsAfterTheGroup() {
    QFETCH(QString, fault);
    QFETCH(int, error);
    const testing::TestTree root;
    BRELK_MAKE_DISK(disk, testing::DiskKind::Tmpfs, root.path("disk"), 2);
    const std::string from = root.folder("from");
    constexpr int kRows = 1500;
    constexpr int kGroup = 1000;
    const std::string bytes(100 * 1024, 'p');
    QVERIFY(testing::writeFile(from + "/1.jpg", bytes));
    ResultsList list;
    list.setRowCount(kRows + 1);
    for (int row = 1; row <= kRows; ++row) {
        const std::string source = from + "/" + std::to_string(row) + ".jpg";
        QVERIFY(row == 1 || ::link((from + "/1.jpg").c_str(), source.c_str()) == 0);
        list.setCell(ResultsList::Path, row, source);
        list.setCell(ResultsList::Extension, row, "jpg");
    }
    const std::string to = disk->path() + "/";
    if (fault != "read-only, no folder") {
        QVERIFY(testing::makeFolders(to + "jpg"));
    }
    if (fault != "full") {
        QVERIFY(
            testing::runTool({testing::findTool("mount"), "-o", "remount,ro", disk->path()}).ok());
    }
    RecordingHost host;
    host.cancelled = "/none";
    const Result<SortSummary> sorted = runSortRows(list, kRows + 1, to, DateSettings{}, host);
    QVERIFY(sorted.ok());
    const SortSummary& summary = sorted.value();
    QVERIFY(!summary.completed);
    QCOMPARE(summary.stop, StopReason::Fatal);
    QVERIFY(summary.stopFailure);
    QCOMPARE(summary.stopFailure->error, error);
    QCOMPARE(host.failures.size(), std::size_t{1});
    QVERIFY2(summary.notDone >= kRows - kGroup, qPrintable(QString::number(summary.notDone)));
    QCOMPARE(summary.copied + static_cast<int>(summary.failures.size()) + summary.notDone, kRows);
    for (const FailedFile& failed : summary.failures) {
        QCOMPARE(failed.failure.error, error);
    }
    // What counts as copied is there whole, and nothing else is: no part, no temporary.
    const QStringList arrived = QDir(QString::fromStdString(to + "jpg"))
                                    .entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(static_cast<int>(arrived.size()), summary.copied);
    for (const QString& name : arrived) {
        QVERIFY2(testing::readFile(to + "jpg/" + name.toStdString()) == bytes, qPrintable(name));
    }
    QCOMPARE(summary.copied > 0, fault == "full");
    const QString text = QString::fromStdString(sortSummaryText(summary));
    QVERIFY2(text.contains(QStringLiteral("Не сделано: %1").arg(summary.notDone)),
             qPrintable(text));
    QVERIFY2(text.contains(error == ENOSPC ? "Сортировка остановлена: Нет места на диске"
                                           : "Сортировка остановлена: Диск защищён от записи"),
             qPrintable(text));
}

void TestSortRun::summaryText_data() {
    QTest::addColumn<int>("copied");
    QTest::addColumn<int>("moved");
    QTest::addColumn<bool>("moving"); // the mode last read
    QTest::addColumn<int>("identical");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("undated");
    QTest::addColumn<int>("unreadable");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing copied")
        << 0 << 0 << false << 0 << 0 << 0 << 0 << "Скопировано 0 файлов";
    QTest::newRow("nothing moved") << 0 << 0 << true << 0 << 0 << 0 << 0 << "Перемещено 0 файлов";
    QTest::newRow("one copied") << 1 << 0 << false << 0 << 0 << 0 << 0 << "Скопировано 1 файл";
    QTest::newRow("21 moved") << 0 << 21 << true << 0 << 0 << 0 << 0 << "Перемещено 21 файл";
    QTest::newRow("3 copied") << 3 << 0 << false << 0 << 0 << 0 << 0 << "Скопировано 3 файла";
    QTest::newRow("24 copied") << 24 << 0 << false << 0 << 0 << 0 << 0 << "Скопировано 24 файла";
    QTest::newRow("11 copied") << 11 << 0 << false << 0 << 0 << 0 << 0 << "Скопировано 11 файлов";
    QTest::newRow("12 copied") << 12 << 0 << false << 0 << 0 << 0 << 0 << "Скопировано 12 файлов";
    QTest::newRow("114 copied") << 114 << 0 << false << 0 << 0 << 0 << 0
                                << "Скопировано 114 файлов";
    QTest::newRow("both modes, the copies first")
        << 2 << 5 << false << 0 << 0 << 0 << 0 << "Скопировано 2 файла; Перемещено 5 файлов";
    // Only what there is: a moved count's mode wins over the mode last read.
    QTest::newRow("moved, then the mode set back")
        << 0 << 5 << false << 0 << 0 << 0 << 0 << "Перемещено 5 файлов";
    QTest::newRow("skipped") << 0 << 0 << false << 240 << 0 << 0 << 0
                             << "Скопировано 0 файлов; Пропущено одинаковых: 240";
    QTest::newRow("one failed") << 4 << 0 << false << 0 << 1 << 0 << 0
                                << "Скопировано 4 файла; Не обработано: 1";
    QTest::newRow("one undated")
        << 1 << 0 << false << 0 << 0 << 1 << 0
        << "Скопировано 1 файл; Дата съёмки не найдена у 1 файла: взята дата изменения";
    QTest::newRow("twelve undated")
        << 12 << 0 << false << 0 << 0 << 12 << 0
        << "Скопировано 12 файлов; Дата съёмки не найдена у 12 файлов: взята дата изменения";
    QTest::newRow("eleven undated")
        << 11 << 0 << false << 0 << 0 << 11 << 0
        << "Скопировано 11 файлов; Дата съёмки не найдена у 11 файлов: взята дата изменения";
    QTest::newRow("twenty-one undated")
        << 21 << 0 << false << 0 << 0 << 21 << 0
        << "Скопировано 21 файл; Дата съёмки не найдена у 21 файла: взята дата изменения";
    QTest::newRow("one unreadable")
        << 1 << 0 << false << 0 << 0 << 0 << 1
        << "Скопировано 1 файл; Дату съёмки не удалось прочитать у 1 файла: взята дата изменения";
    QTest::newRow("eleven unreadable")
        << 0 << 11 << true << 0 << 0 << 0 << 11
        << "Перемещено 11 файлов; Дату съёмки не удалось прочитать у 11 файлов: взята дата "
           "изменения";
    QTest::newRow("all, in their order")
        << 30 << 0 << false << 3 << 1 << 5 << 31
        << "Скопировано 30 файлов; Пропущено одинаковых: 3; Не обработано: 1; Дата "
           "съёмки не найдена у 5 файлов: взята дата изменения; Дату съёмки не удалось прочитать "
           "у 31 файла: взята дата изменения";
}

void TestSortRun::summaryText() {
    QFETCH(int, copied);
    QFETCH(int, moved);
    QFETCH(bool, moving);
    QFETCH(int, identical);
    QFETCH(int, failed);
    QFETCH(int, undated);
    QFETCH(int, unreadable);
    QFETCH(QString, text);
    SortSummary summary;
    summary.copied = copied;
    summary.moved = moved;
    summary.mode = moving ? TransferMode::Move : TransferMode::Copy;
    summary.identical = identical;
    summary.failures.resize(static_cast<std::size_t>(failed));
    summary.undated = undated;
    summary.unreadable = unreadable;
    QCOMPARE(QString::fromStdString(sortSummaryText(summary)), text);
}

// Files the sort left out or dated otherwise, each count in its place among the others.
void TestSortRun::summaryTextOfFilesSetAside_data() {
    QTest::addColumn<int>("identical");
    QTest::addColumn<int>("clutter");
    QTest::addColumn<int>("undated");
    QTest::addColumn<int>("named");
    QTest::addColumn<QString>("text");
    QTest::newRow("none set aside") << 0 << 0 << 0 << 0 << "Скопировано 2 файла";
    QTest::newRow("one clutter") << 0 << 1 << 0 << 0
                                 << "Скопировано 2 файла; Пропущено служебных: 1";
    QTest::newRow("clutter after the identical, before the undated")
        << 3 << 25 << 4 << 0
        << "Скопировано 2 файла; Пропущено одинаковых: 3; Пропущено служебных: 25; Дата съёмки "
           "не найдена у 4 файлов: взята дата изменения";
    // Dated by their names: not undated, and said so apart.
    QTest::newRow("dated by their names")
        << 0 << 0 << 0 << 2 << "Скопировано 2 файла; Дата из имени файла: 2";
    QTest::newRow("names after the undated")
        << 0 << 0 << 1 << 5
        << "Скопировано 2 файла; Дата съёмки не найдена у 1 файла: взята дата изменения; Дата "
           "из имени файла: 5";
}

void TestSortRun::summaryTextOfFilesSetAside() {
    QFETCH(int, identical);
    QFETCH(int, clutter);
    QFETCH(int, undated);
    QFETCH(int, named);
    QFETCH(QString, text);
    SortSummary summary;
    summary.copied = 2;
    summary.identical = identical;
    summary.clutter = clutter;
    summary.undated = undated;
    summary.namedDate = named;
    QCOMPARE(QString::fromStdString(sortSummaryText(summary)), text);
}

// The report lists each failed file under the status line, its path's bytes as they are.
void TestSortRun::reportText() {
    SortSummary summary;
    summary.copied = 2;
    summary.failures.push_back({"/src/caf\xe9.jpg", failureFromError(ENOENT)});
    summary.failures.push_back({"/src/b.jpg", failureFromError(EACCES)});
    QCOMPARE(QByteArray::fromStdString(sortReportText(summary)),
             QByteArray("Скопировано 2 файла; Не обработано: 2\n"
                        "\n/src/caf\xe9.jpg\n    Файл не найден\n"
                        "\n/src/b.jpg\n    Нет прав доступа\n"));
    summary.failures.clear();
    QCOMPARE(QString::fromStdString(sortReportText(summary)),
             QString("Скопировано 2 файла\n\nОшибок нет\n"));

    // A sort that stopped says what it did not do, and why.
    summary.copied = 19;
    summary.failures.push_back({"/src/20.jpg", failureFromError(ENOSPC)});
    summary.notDone = 30;
    summary.stop = StopReason::Fatal;
    summary.stopFailure = failureFromError(ENOSPC);
    QCOMPARE(QString::fromStdString(sortReportText(summary)),
             QString("Скопировано 19 файлов; Не обработано: 1; Не сделано: 30; Сортировка "
                     "остановлена: Нет места на диске\n"
                     "\n/src/20.jpg\n    Нет места на диске\n"));
    summary.failures = {{"/state/journal", failureOf(FailureKind::JournalUnwritable, "/j")}};
    summary.stop = StopReason::Journal;
    summary.stopFailure = summary.failures.front().failure;
    QVERIFY(sortSummaryText(summary).ends_with(
        "Не сделано: 30; Сортировка остановлена: не удаётся записать журнал сортировок"));
    // "Отмена": the rows not begun, no reason beyond the person's.
    summary.failures.clear();
    summary.stop = StopReason::User;
    summary.stopFailure.reset();
    QCOMPARE(QString::fromStdString(sortSummaryText(summary)),
             QString("Скопировано 19 файлов; Не сделано: 30"));
}

QTEST_GUILESS_MAIN(TestSortRun)
#include "test_sort_run.moc"
