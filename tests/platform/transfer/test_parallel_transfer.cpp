// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer group with its work on threads, as on a slow disk: the same names as one file at
// a time, every failure reported once and nothing left of it.
#include "platform/posix/kept_folder.h"
#include "platform/posix/open_folder.h"
#include "platform/transfer/transfer_group.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/open_destination.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace brelk;
using brelk::testing::Destination;
using brelk::testing::DiskKind;
using brelk::testing::exists;
using brelk::testing::readFile;
using brelk::testing::writeFile;

Q_DECLARE_METATYPE(brelk::TransferMode)
Q_DECLARE_METATYPE(brelk::TransferGroup::Threads)

namespace {

QStringList namesIn(const std::string& folder, QDir::Filters filters) {
    QStringList names = QDir(QString::fromStdString(folder)).entryList(filters);
    names.sort();
    return names;
}

// What became of each source: its final path, or why it failed (stage()'s reason or the
// outcome's), each source exactly once.
struct Outcomes {
    std::map<std::string, std::string> placed;
    std::map<std::string, brelk::Failure> failed;
    int reports = 0; // every success and failure told, to catch one told twice

    void staged(const std::string& source, const Status& status) {
        if (!status) {
            failed[source] = status.reason();
            ++reports;
        }
    }
    void take(TransferGroup& group) {
        for (const TransferGroup::Outcome& outcome : group.takeFinished()) {
            ++reports;
            if (outcome.result) {
                placed[outcome.source] = outcome.result.value();
            } else {
                failed[outcome.source] = outcome.result.reason();
            }
        }
    }
};

// Names that collide in every way a folder knows: numbered, case, characters FAT refuses,
// several dots, a hidden one.
const std::vector<std::string> kNames = {
    "same.jpg",     "same (2).jpg", "SAME.jpg",  "Same.JPG",          "a:b.jpg",  "a_b.jpg",
    "same.jpeg",    "same (3).jpg", "other.jpg", "фото.jpg",          "ФОТО.jpg", "x.tar.gz",
    "x (2).tar.gz", ".hidden",      "same ",     "Budget (2024).xlsx"};
constexpr int kSourceFolders = 14; // 16 names × 14 folders: 224 rows

struct Row {
    std::string source;
    int destination; // 0 or 1
};

// Makes the sources below `root`/src and two destination folders, the first already holding
// some of the names; returns the rows in list order.
std::vector<Row> makeTree(const std::string& root) {
    std::vector<Row> rows;
    QDir().mkpath(QString::fromStdString(root + "/dst/A"));
    QDir().mkpath(QString::fromStdString(root + "/dst/B"));
    writeFile(root + "/dst/A/same.jpg", "was there");
    writeFile(root + "/dst/A/same (2).jpg", "was there too");
    for (int folder = 0; folder < kSourceFolders; ++folder) {
        const std::string from = root + "/src/d" + std::to_string(folder);
        QDir().mkpath(QString::fromStdString(from));
        for (const std::string& name : kNames) {
            const std::string source = from + "/" + name;
            writeFile(source, "row " + std::to_string(rows.size()) + " " + name);
            rows.push_back({source, static_cast<int>(rows.size() % 3 == 0)});
        }
    }
    return rows;
}

// Sorts the rows into the tree's two destinations, committing part-way as a sort does.
Outcomes sortRows(const std::string& root, const std::vector<Row>& rows, TransferMode mode,
                  TransferGroup::Threads threads) {
    Outcomes outcomes;
    Destination destinations[2] = {Destination(root + "/dst/A"), Destination(root + "/dst/B")};
    TransferGroup group;
    group.setThreads(threads);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Destination& to = destinations[rows[i].destination];
        outcomes.staged(rows[i].source, group.stage({rows[i].source, to.path, mode}, to.kept));
        if (i == rows.size() / 2) {
            group.commit();
        }
        outcomes.take(group);
    }
    // A sync that failed fails the files, which the cases check.
    static_cast<void>(group.syncDestinationsAtEnd());
    outcomes.take(group);
    return outcomes;
}

} // namespace

class TestParallelTransfer : public QObject {
    Q_OBJECT
private slots:
    void sameNamesAsOneAtATime_data();
    void sameNamesAsOneAtATime();
    void fileListedTwiceIsMovedOnce_data();
    void fileListedTwiceIsMovedOnce();
    void fullDiskReportsEachFileOnce_data();
    void fullDiskReportsEachFileOnce();
    void moveFromABindMountArrives();
    void linkMovedAcrossDisksTakesItsTurn_data();
    void linkMovedAcrossDisksTakesItsTurn();
    void replacedFolderWaitsForEarlierNames();
    void namesTakenMeanwhileStay_data();
    void namesTakenMeanwhileStay();
    void sourcesReplacedMeanwhileAreCopiedAsStaged_data();
    void sourcesReplacedMeanwhileAreCopiedAsStaged();
    void outcomesBringTheirRows_data();
    void outcomesBringTheirRows();
};

void TestParallelTransfer::outcomesBringTheirRows_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<TransferGroup::Threads>("threads");
    QTest::newRow("copies on threads") << TransferMode::Copy << TransferGroup::Threads::Always;
    QTest::newRow("copies, one at a time") << TransferMode::Copy << TransferGroup::Threads::Never;
    QTest::newRow("moves on threads") << TransferMode::Move << TransferGroup::Threads::Always;
}

// Each outcome brings the row its file was staged with, also for files done on threads (whose
// outcomes come out of order), for a file listed twice and for one that failed on a thread.
void TestParallelTransfer::outcomesBringTheirRows() {
    QFETCH(TransferMode, mode);
    QFETCH(TransferGroup::Threads, threads);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::string base = root.path().toStdString();
    QDir().mkpath(QString::fromStdString(base + "/src"));
    QDir().mkpath(QString::fromStdString(base + "/dst"));
    std::map<std::size_t, std::string> rows; // row: source
    for (std::size_t i = 0; i < 40; ++i) {
        const std::string source = base + "/src/" + std::to_string(i) + ".jpg";
        QVERIFY(writeFile(source, std::to_string(i)));
        rows[7 + 3 * i] = source;
    }
    rows[500] = rows[7]; // listed twice
    std::map<std::size_t, std::string> outcomes;
    {
        const Destination to(base + "/dst");
        TransferGroup group;
        group.setThreads(threads);
        for (const auto& [row, source] : rows) {
            StageRequest request{source, to.path, mode};
            request.row = row;
            if (group.stage(request, to.kept)) {
                outcomes[row] = source;
            }
            if (row == 10) {
                // Gone before its thread opens it: a failure that comes from the thread.
                ::unlink(rows[13].c_str());
            }
        }
        QVERIFY(group.syncDestinationsAtEnd());
        std::map<std::size_t, std::string> finished;
        for (const TransferGroup::Outcome& outcome : group.takeFinished()) {
            QVERIFY2(finished.emplace(outcome.row, outcome.source).second,
                     ("row " + std::to_string(outcome.row) + " twice").c_str());
        }
        for (const auto& [row, source] : finished) {
            QVERIFY2(rows.count(row) != 0, ("no row " + std::to_string(row)).c_str());
            QCOMPARE(source, rows.at(row));
        }
        // Every row staged comes out, and only those.
        for (const auto& [row, source] : outcomes) {
            QVERIFY2(finished.count(row) != 0, ("row " + std::to_string(row) + " missing").c_str());
        }
        QCOMPARE(finished.size(), outcomes.size());
    }
}

void TestParallelTransfer::sourcesReplacedMeanwhileAreCopiedAsStaged_data() {
    namesTakenMeanwhileStay_data();
}

// Someone renames other files over the sources after they were staged: a copy whose source is
// opened on a thread still opens the file its row was staged with, never what now has its name.
void TestParallelTransfer::sourcesReplacedMeanwhileAreCopiedAsStaged() {
    QFETCH(TransferGroup::Threads, threads);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::string base = root.path().toStdString();
    QDir().mkpath(QString::fromStdString(base + "/src"));
    QDir().mkpath(QString::fromStdString(base + "/dst"));
    const Destination destination(base + "/dst");
    std::vector<std::string> sources;
    Outcomes outcomes;
    TransferGroup group;
    group.setThreads(threads);
    for (int i = 0; i < 40; ++i) {
        sources.push_back(base + "/src/" + std::to_string(i) + ".jpg");
        QVERIFY(writeFile(sources.back(), "staged " + std::to_string(i)));
        outcomes.staged(
            sources.back(),
            group.stage({sources.back(), destination.path, TransferMode::Copy}, destination.kept));
    }
    for (const std::string& source : sources) {
        QVERIFY(writeFile(source + ".new", "replaced"));
        QCOMPARE(::rename((source + ".new").c_str(), source.c_str()), 0);
    }
    QVERIFY(group.syncDestinationsAtEnd());
    outcomes.take(group);
    QCOMPARE(outcomes.reports, 40);
    for (int i = 0; i < 40; ++i) {
        const auto placed = outcomes.placed.find(sources[i]);
        if (placed != outcomes.placed.end()) {
            QCOMPARE(readFile(placed->second), "staged " + std::to_string(i));
        } else {
            // Renamed over while its copy was being written: the file copied lost its name,
            // which changed it (its ctime), and a changed source is never reported as copied.
            QCOMPARE(outcomes.failed.at(sources[i]).kind, FailureKind::SourceChanged);
        }
    }
}

void TestParallelTransfer::namesTakenMeanwhileStay_data() {
    QTest::addColumn<TransferGroup::Threads>("threads");
    QTest::newRow("one at a time") << TransferGroup::Threads::Never;
    QTest::newRow("on a local disk") << TransferGroup::Threads::WhenSlow;
    QTest::newRow("as on a slow disk") << TransferGroup::Threads::Always;
}

// Someone takes the copies' names while their data is written: at the commit each copy gets
// the next free name, and what was put there stays as it was.
void TestParallelTransfer::namesTakenMeanwhileStay() {
    QFETCH(TransferGroup::Threads, threads);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::string base = root.path().toStdString();
    QDir().mkpath(QString::fromStdString(base + "/src"));
    QDir().mkpath(QString::fromStdString(base + "/dst"));
    const Destination destination(base + "/dst");
    std::vector<std::string> names;
    Outcomes outcomes;
    TransferGroup group;
    group.setThreads(threads);
    for (int i = 0; i < 40; ++i) {
        names.push_back(std::to_string(i) + ".jpg");
        const std::string source = base + "/src/" + names.back();
        QVERIFY(writeFile(source, "copy of " + names.back()));
        outcomes.staged(
            source, group.stage({source, destination.path, TransferMode::Copy}, destination.kept));
    }
    for (const std::string& name : names) {
        QVERIFY(writeFile(base + "/dst/" + name, "theirs"));
    }
    QVERIFY(group.syncDestinationsAtEnd());
    outcomes.take(group);
    QVERIFY(outcomes.failed.empty());
    QCOMPARE(outcomes.reports, static_cast<int>(names.size()));
    for (const std::string& name : names) {
        const std::string stem = name.substr(0, name.size() - 4);
        QCOMPARE(outcomes.placed.at(base + "/src/" + name), base + "/dst/" + stem + " (2).jpg");
        QCOMPARE(readFile(base + "/dst/" + stem + " (2).jpg"), "copy of " + name);
        QCOMPARE(readFile(base + "/dst/" + name), std::string("theirs"));
    }
}

// The folder is renamed away and a new one made under its path while files wait for their
// names in the old one. On a disk that names files by their paths (a NAS, FUSE) both may be one
// folder there: the waiting files must get their names before a file staged for the new folder
// takes one, or the names come out of list order.
void TestParallelTransfer::replacedFolderWaitsForEarlierNames() {
    const TransferMode mode = TransferMode::Copy; // names given at the commit
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::string base = root.path().toStdString();
    const std::string day = base + "/dst/05";
    QDir().mkpath(QString::fromStdString(day));
    std::vector<std::string> sources;
    for (int row = 0; row < 4; ++row) {
        const std::string folder = base + "/src/" + std::to_string(row);
        QDir().mkpath(QString::fromStdString(folder));
        sources.push_back(folder + "/IMG.jpg");
        QVERIFY(writeFile(sources.back(), "row " + std::to_string(row)));
    }
    Outcomes outcomes;
    TransferGroup group;
    group.setThreads(TransferGroup::Threads::Always);
    {
        const Destination old(day);
        for (int row = 0; row < 3; ++row) {
            outcomes.staged(sources[row], group.stage({sources[row], day, mode}, old.kept));
        }
    }
    QCOMPARE(::rename(day.c_str(), (base + "/dst/05-old").c_str()), 0);
    QDir().mkpath(QString::fromStdString(day));
    const Destination replaced(day);
    outcomes.staged(sources[3], group.stage({sources[3], day, mode}, replaced.kept));
    // The three rows before have their names already; the fourth has not yet.
    QCOMPARE(readFile(base + "/dst/05-old/IMG (3).jpg"), std::string("row 2"));
    QVERIFY(!exists(day + "/IMG.jpg"));
    QVERIFY(group.syncDestinationsAtEnd());
    outcomes.take(group);
    QCOMPARE(outcomes.placed.at(sources[0]), base + "/dst/05-old/IMG.jpg");
    QCOMPARE(outcomes.placed.at(sources[1]), base + "/dst/05-old/IMG (2).jpg");
    QCOMPARE(outcomes.placed.at(sources[2]), base + "/dst/05-old/IMG (3).jpg");
    QVERIFY(outcomes.failed.empty());
    QCOMPARE(outcomes.placed.at(sources[3]), day + "/IMG.jpg");
    QCOMPARE(readFile(day + "/IMG.jpg"), std::string("row 3"));
}

void TestParallelTransfer::sameNamesAsOneAtATime_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<TransferGroup::Threads>("threads");
    QTest::newRow("copy, as on a slow disk")
        << TransferMode::Copy << TransferGroup::Threads::Always;
    // On a local disk with two cores or more, a thread per core writes data and gives names.
    QTest::newRow("copy, on a local disk")
        << TransferMode::Copy << TransferGroup::Threads::WhenSlow;
    QTest::newRow("move within one disk, as on a slow disk")
        << TransferMode::Move << TransferGroup::Threads::Always;
}

void TestParallelTransfer::sameNamesAsOneAtATime() {
    QFETCH(TransferMode, mode);
    QFETCH(TransferGroup::Threads, threads);
    QTemporaryDir serialRoot;
    QTemporaryDir threadedRoot;
    QVERIFY(serialRoot.isValid() && threadedRoot.isValid());
    const std::string serial = serialRoot.path().toStdString();
    const std::string threaded = threadedRoot.path().toStdString();
    const std::vector<Row> serialRows = makeTree(serial);
    const std::vector<Row> threadedRows = makeTree(threaded);
    std::vector<std::string> contents;
    for (const Row& row : serialRows) {
        contents.push_back(readFile(row.source));
    }

    const Outcomes one = sortRows(serial, serialRows, mode, TransferGroup::Threads::Never);
    const Outcomes many = sortRows(threaded, threadedRows, mode, threads);
    QVERIFY(one.failed.empty());
    QCOMPARE(many.failed.size(), std::size_t{0});
    QCOMPARE(one.reports, static_cast<int>(serialRows.size()));
    QCOMPARE(many.reports, static_cast<int>(threadedRows.size()));
    for (std::size_t i = 0; i < serialRows.size(); ++i) {
        const std::string& expected = one.placed.at(serialRows[i].source);
        const auto got = many.placed.find(threadedRows[i].source);
        QVERIFY(got != many.placed.end());
        QCOMPARE(QString::fromStdString(got->second.substr(threaded.size())),
                 QString::fromStdString(expected.substr(serial.size())));
        QCOMPARE(readFile(got->second), contents[i]);
        QCOMPARE(exists(threadedRows[i].source), mode == TransferMode::Copy);
    }
    QCOMPARE(readFile(threaded + "/dst/A/same.jpg"), std::string("was there"));
    // No temporary is left behind.
    for (const char* folder : {"/dst/A", "/dst/B"}) {
        const QStringList all = namesIn(threaded + folder, QDir::Files | QDir::Hidden);
        QVERIFY2(all.filter(".brelk-").isEmpty(), qPrintable(all.join(", ")));
    }
}

void TestParallelTransfer::fileListedTwiceIsMovedOnce_data() {
    QTest::addColumn<QString>("sourceParent");
    QTest::newRow("within one disk") << QDir::tempPath();
    QTest::newRow("onto another disk") << "/dev/shm";
}

void TestParallelTransfer::fileListedTwiceIsMovedOnce() {
    QFETCH(QString, sourceParent);
    QTemporaryDir sourceRoot(sourceParent + "/brelk-twice-XXXXXX");
    QTemporaryDir destinationRoot;
    QVERIFY(sourceRoot.isValid() && destinationRoot.isValid());
    struct stat from {};
    struct stat to {};
    QCOMPARE(::stat(sourceRoot.path().toUtf8().constData(), &from), 0);
    QCOMPARE(::stat(destinationRoot.path().toUtf8().constData(), &to), 0);
    if (sourceParent == "/dev/shm" && from.st_dev == to.st_dev) {
        QSKIP("/dev/shm and the temporary folder are one file system here");
    }
    const std::string source = sourceRoot.path().toStdString() + "/twice.jpg";
    QVERIFY(writeFile(source, "only once"));
    const Destination destination(destinationRoot.path().toStdString());

    Outcomes outcomes;
    TransferGroup group;
    group.setThreads(TransferGroup::Threads::Always);
    int failures = 0;
    for (int row = 0; row < 2; ++row) {
        const Status staged =
            group.stage({source, destination.path, TransferMode::Move}, destination.kept);
        failures += staged ? 0 : 1;
        for (const TransferGroup::Outcome& outcome : group.takeFinished()) {
            failures += outcome.result ? 0 : 1;
        }
    }
    QVERIFY(group.syncDestinationsAtEnd());
    for (const TransferGroup::Outcome& outcome : group.takeFinished()) {
        failures += outcome.result ? 0 : 1;
    }
    QCOMPARE(failures, 1);
    QCOMPARE(namesIn(destination.path, QDir::Files | QDir::Hidden), QStringList{"twice.jpg"});
    QCOMPARE(readFile(destination.path + "/twice.jpg"), std::string("only once"));
    QVERIFY(!exists(source));
}

void TestParallelTransfer::fullDiskReportsEachFileOnce_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<int>("committedSoon"); // a commitSoon() right after this row's stage; -1: none
    QTest::newRow("copy") << TransferMode::Copy << -1;
    QTest::newRow("move onto another disk") << TransferMode::Move << -1;
    // Past the first ten files the disk is full: the group is asked whether it may wait for its
    // sync while the last file's data, failing, is still on its thread.
    QTest::newRow("copy, committed soon after a failure") << TransferMode::Copy << 14;
}

// A small tmpfs fills up part-way: each file that didn't fit is reported once and leaves
// nothing there, the others arrive whole, and every source that wasn't moved stays.
void TestParallelTransfer::fullDiskReportsEachFileOnce() {
    QFETCH(TransferMode, mode);
    QFETCH(int, committedSoon);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::string base = root.path().toStdString();
    BRELK_MAKE_DISK(disk, DiskKind::Tmpfs, base + "/small", 2);
    QDir().mkpath(QString::fromStdString(base + "/src"));
    std::vector<std::string> sources;
    std::map<std::string, std::string> contents;
    for (int i = 0; i < 24; ++i) {
        const std::string source = base + "/src/file" + std::to_string(i) + ".jpg";
        std::string content(200 * 1024, static_cast<char>('a' + i));
        content += std::to_string(i);
        QVERIFY(writeFile(source, content));
        sources.push_back(source);
        contents[source] = content;
    }
    const Destination destination(disk->path());

    Outcomes outcomes;
    {
        TransferGroup group;
        group.setThreads(TransferGroup::Threads::Always);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            outcomes.staged(sources[i],
                            group.stage({sources[i], destination.path, mode}, destination.kept));
            if (static_cast<int>(i) == committedSoon) {
                group.commitSoon();
            }
            outcomes.take(group);
        }
        // A full disk's sync may fail too: then so do the files it would have confirmed.
        static_cast<void>(group.syncDestinationsAtEnd());
        outcomes.take(group);
    }
    QCOMPARE(outcomes.reports, static_cast<int>(sources.size()));
    QCOMPARE(outcomes.placed.size() + outcomes.failed.size(), sources.size());
    QVERIFY2(!outcomes.failed.empty(), "the disk should have filled up");
    QVERIFY(!outcomes.placed.empty());
    for (const auto& [source, placed] : outcomes.placed) {
        QCOMPARE(readFile(placed), contents[source]);
        QCOMPARE(exists(source), mode == TransferMode::Copy);
    }
    for (const auto& [source, why] : outcomes.failed) {
        QCOMPARE(readFile(source), contents[source]);
    }
    // Only the files that arrived: no temporary, no partial file.
    QCOMPARE(namesIn(destination.path, QDir::Files | QDir::Hidden).size(),
             static_cast<qsizetype>(outcomes.placed.size()));
}

// A bind mount of the same disk is another mount, where a rename fails with EXDEV: the move
// still arrives, as a copy and a removal.
void TestParallelTransfer::moveFromABindMountArrives() {
    if (::geteuid() != 0) {
        QSKIP("a bind mount needs root");
    }
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::string base = root.path().toStdString();
    QDir().mkpath(QString::fromStdString(base + "/src"));
    QDir().mkpath(QString::fromStdString(base + "/bind"));
    QDir().mkpath(QString::fromStdString(base + "/dst"));
    QVERIFY(writeFile(base + "/src/photo.jpg", "through the bind"));
    if (::mount((base + "/src").c_str(), (base + "/bind").c_str(), nullptr, MS_BIND, nullptr) !=
        0) {
        QSKIP("no bind mount here");
    }
    Outcomes outcomes;
    {
        const Destination destination(base + "/dst");
        TransferGroup group;
        group.setThreads(TransferGroup::Threads::Always);
        const std::string source = base + "/bind/photo.jpg";
        outcomes.staged(
            source, group.stage({source, destination.path, TransferMode::Move}, destination.kept));
        group.commit();
        outcomes.take(group);
    }
    ::umount2((base + "/bind").c_str(), MNT_DETACH);
    QVERIFY(outcomes.failed.empty());
    QCOMPARE(outcomes.placed.size(), std::size_t{1});
    QCOMPARE(readFile(base + "/dst/photo.jpg"), std::string("through the bind"));
    QVERIFY(!exists(base + "/src/photo.jpg"));
}

void TestParallelTransfer::linkMovedAcrossDisksTakesItsTurn_data() {
    QTest::addColumn<TransferGroup::Threads>("threads");
    QTest::newRow("one at a time") << TransferGroup::Threads::Never;
    QTest::newRow("on threads") << TransferGroup::Threads::Always;
}

// A link moved between disks is made at once, while the file listed before it waits for the
// group's commit: the link must still take its name after the file, as in list order.
void TestParallelTransfer::linkMovedAcrossDisksTakesItsTurn() {
    QFETCH(TransferGroup::Threads, threads);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::string base = root.path().toStdString();
    BRELK_MAKE_DISK(disk, DiskKind::Tmpfs, base + "/other", 4);
    const std::string photo = disk->path() + "/a/IMG.jpg";
    const std::string link = disk->path() + "/b/IMG.jpg";
    QDir().mkpath(QString::fromStdString(disk->path() + "/a"));
    QDir().mkpath(QString::fromStdString(disk->path() + "/b"));
    QVERIFY(writeFile(photo, "the photo"));
    QVERIFY(writeFile(disk->path() + "/target.jpg", "named by the link"));
    QCOMPARE(::symlink("../target.jpg", link.c_str()), 0);
    QDir().mkpath(QString::fromStdString(base + "/dst"));

    Outcomes outcomes;
    {
        const Destination destination(base + "/dst");
        TransferGroup group;
        group.setThreads(threads);
        for (const std::string& source : {photo, link}) {
            outcomes.staged(source, group.stage({source, destination.path, TransferMode::Move},
                                                destination.kept));
            outcomes.take(group);
        }
        group.commit();
        outcomes.take(group);
    }
    QVERIFY(outcomes.failed.empty());
    QCOMPARE(outcomes.placed.at(photo), base + "/dst/IMG.jpg");
    QCOMPARE(outcomes.placed.at(link), base + "/dst/IMG (2).jpg");
    struct stat info {};
    QCOMPARE(::lstat((base + "/dst/IMG.jpg").c_str(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(readFile(base + "/dst/IMG.jpg"), std::string("the photo"));
    QCOMPARE(::lstat((base + "/dst/IMG (2).jpg").c_str(), &info), 0);
    QVERIFY(S_ISLNK(info.st_mode));
}

QTEST_GUILESS_MAIN(TestParallelTransfer)
#include "test_parallel_transfer.moc"
