// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs through the main window (search, then sort) with something going wrong on the way,
// provoked for real: full and read-only disks, missing permissions, links, loops, odd names,
// files that change under the sort. After each run every file under the tree is compared with
// a snapshot taken before it: nothing lost, nothing replaced, nothing partial, every failure
// reported once, and the rows after a failure still done (a file in a folder searched last,
// appended to the list, must always be reached).
#include "run_harness.h"
#include "tests/support/mounts.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

using namespace brelk;
using namespace brelk::faults;

Q_DECLARE_METATYPE(brelk::TransferMode)

namespace {

// 2006-10-24 12:00 UTC: every file goes to "<base>/2006/" by its modification date.
constexpr std::time_t kOctober2006 = 1161691200;
constexpr std::size_t kMiB = 1 << 20;

const char* kNoSpace = "Нет места на диске";
const char* kReadOnly = "Диск защищён от записи";
const char* kNoPermission = "Нет прав доступа";
const char* kNotFound = "Файл не найден";
const char* kNotRegular = "Это не обычный файл";
const char* kChanged = "Файл изменился во время копирования";
const char* kSourceStays = "исходный файл не удалён";

void addModeRows(const char* tag, const std::function<void(QTestData&)>& rest = {}) {
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
        QTestData& row = QTest::addRow("%s: %s", modeName(mode), tag) << mode;
        if (rest) {
            rest(row);
        }
    }
}

#define REQUIRE_ROOT(what)                                                                         \
    do {                                                                                           \
        if (!runningAsRoot()) {                                                                    \
            QSKIP(what " needs root (CI runs the suite as root)");                                 \
        }                                                                                          \
    } while (false)

} // namespace

class TestFaultRuns : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void destinationDiskFullOrReadOnly_data();
    void destinationDiskFullOrReadOnly();
    void withoutPermission_data();
    void withoutPermission();
    void sourceThatCannotBeRemoved_data();
    void sourceThatCannotBeRemoved();
    void collisionChains_data();
    void collisionChains();
    void linkAtTheDestinationName_data();
    void linkAtTheDestinationName();
    void folderLinkLoops_data();
    void folderLinkLoops();
    void sourceChangedAfterTheSearch_data();
    void sourceChangedAfterTheSearch();
    void sourceChangedDuringTheSort_data();
    void sourceChangedDuringTheSort();
    void destinationInsideTheSearchedTree_data();
    void destinationInsideTheSearchedTree();
    void oneFileListedTwice_data();
    void oneFileListedTwice();
    void oneFileListedTwiceThroughABindMount_data();
    void oneFileListedTwiceThroughABindMount();
    void sourceDiskUnmountedMidSort_data();
    void sourceDiskUnmountedMidSort();
    void awkwardNames_data();
    void awkwardNames();
    void specialFilesInTheTree_data();
    void specialFilesInTheTree();
    void textsThatAreNoDate_data();
    void textsThatAreNoDate();

private:
    // A source file of distinct content, dated October 2006.
    std::string source(const std::string& relative, std::size_t size = 100);
    // Searches spec.folders plus the tail folder, snapshots, sorts, snapshots, checks. The
    // snapshot is taken after spec.afterSearch, which may change the tree first.
    void run(RunSpec spec, const Expectation& expect, bool asNobody = false);

    std::unique_ptr<FaultTree> tree_;
    std::string src_;
    std::string dst_;
    std::string tail_; // the last row of every list: must be reached whatever failed before
    unsigned seed_ = 0;
    Snapshot before_;
    RunRecord last_;
};

void TestFaultRuns::init() {
    tree_ = std::make_unique<FaultTree>();
    QVERIFY(tree_->valid());
    src_ = tree_->folder("src");
    dst_ = tree_->path("dst");
    tree_->folder("tail");
    tail_ = tree_->path("tail/tail.jpg");
    QVERIFY(createFile(tail_, content(321, 999), kOctober2006));
    seed_ = 0;
    before_.clear();
    last_ = {};
}

void TestFaultRuns::cleanup() {
    tree_.reset();
}

std::string TestFaultRuns::source(const std::string& relative, std::size_t size) {
    const std::string path = src_ + "/" + relative;
    makeFolders(parentOf(path));
    if (!createFile(path, content(size, ++seed_), kOctober2006)) {
        qWarning("could not write %s", path.c_str());
    }
    return path;
}

void TestFaultRuns::run(RunSpec spec, const Expectation& expect, bool asNobody) {
    if (spec.base.empty()) {
        spec.base = dst_;
    }
    spec.folders.push_back(tree_->path("tail"));
    const auto userHook = spec.afterSearch;
    spec.afterSearch = [&](TForm1& form) {
        if (userHook) {
            userHook(form);
        }
        before_ = takeSnapshot(tree_->root());
    };
    if (asNobody) {
        before_ = takeSnapshot(tree_->root());
        last_ = searchThenSortAsNobody(spec);
    } else {
        const Watchdog watchdog(120);
        last_ = searchThenSort(spec);
    }
    QVERIFY2(!last_.listed.empty() && last_.listed.back() == tail_,
             "the tail file is not the last row listed");
    QVERIFY2(last_.errors.isEmpty() || !expect.notReached.empty(),
             qPrintable(last_.errors.join('\n')));
    const Snapshot after = takeSnapshot(tree_->root());
    CHECK_RUN(before_, after, last_, expect);
}

// 1, 2, 3: the destination disk is full, out of inodes, or read-only; the sources stay whole.
void TestFaultRuns::destinationDiskFullOrReadOnly_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    addModeRows("no space for a 5 MiB file on 1 MiB",
                [](QTestData& row) { row << QStringLiteral("space") << QString(kNoSpace); });
    addModeRows("no inodes left",
                [](QTestData& row) { row << QStringLiteral("inodes") << QString(kNoSpace); });
    addModeRows("read-only remount",
                [](QTestData& row) { row << QStringLiteral("read-only") << QString(kReadOnly); });
    addModeRows("read-only, date folder missing", [](QTestData& row) {
        row << QStringLiteral("read-only, no folder") << QString(kReadOnly);
    });
}

void TestFaultRuns::destinationDiskFullOrReadOnly() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    REQUIRE_ROOT("mounting a small tmpfs");

    const std::string options = fault == "space" ? "size=1m" : "size=8m,nr_inodes=64";
    QVERIFY(tree_->mountTmpfs("dst", options));
    if (fault != "read-only, no folder") {
        QVERIFY(makeFolders(dst_ + "/2006"));
    }
    // Past the size whose data goes to a thread: it fails on its own row.
    const std::string big = source("big.jpg", 5 * kMiB);
    const std::string small = source("small.jpg", 1000);
    Expectation expect;
    expect.mode = mode;
    // A full disk stops the sort after the group begun: the file that met it fails, the rows
    // after it are not tried (whichever of the two files the search listed first).
    RunSpec spec{{src_}, dst_, mode};
    const auto stopsAfter = [&](const std::string& failing) {
        spec.afterSearch = [&expect, failing](TForm1& form) {
            const std::vector<std::string> rows = listedPaths(form);
            const auto at = std::find(rows.begin(), rows.end(), failing);
            if (at != rows.end() && std::next(at) != rows.end()) {
                expect.notReached = {*std::next(at)};
            }
        };
    };
    if (fault == "space") {
        expect.failing = {{big, kNoSpace}};
        stopsAfter(big);
    } else {
        if (fault == "inodes") {
            for (int i = 0; createFile(dst_ + "/2006/filler" + std::to_string(i), "f"); ++i) {
                QVERIFY(i < 64);
            }
            // The first file listed finds no inode; no other is tried.
            spec.afterSearch = [&expect, &reason](TForm1& form) {
                const std::vector<std::string> rows = listedPaths(form);
                QVERIFY(rows.size() == 3);
                expect.failing = {{rows[0], reason.toStdString()}};
                expect.notReached = {rows[1]};
            };
        } else {
            // A disk no file can be written to is one answer before the sort, no file tried.
            QVERIFY(FaultTree::remountReadOnly(dst_));
            expect.notReached = {big, small, tail_};
        }
    }
    run(spec, expect);
    if (fault == "space") {
        QVERIFY2(!expect.notReached.empty(), "the run listed nothing after the big file");
    }
    if (fault.startsWith("read-only")) {
        QCOMPARE(last_.errors.size(), 1);
        QVERIFY2(last_.errors[0].contains(reason), qPrintable(last_.errors[0]));
    }
}

// 3, 4, 5: permission bits, run as "nobody" (root ignores them).
void TestFaultRuns::withoutPermission_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("acrossDisks");
    addModeRows("destination folder not writable",
                [](QTestData& row) { row << QStringLiteral("destination") << true << false; });
    addModeRows("date folder missing under a locked base",
                [](QTestData& row) { row << QStringLiteral("base") << true << false; });
    QTest::newRow("copy: source not readable")
        << TransferMode::Copy << QStringLiteral("source") << true << false;
    QTest::newRow("move: source not readable, one disk (a rename needs no reading)")
        << TransferMode::Move << QStringLiteral("source") << false << false;
    QTest::newRow("move: source not readable, across disks")
        << TransferMode::Move << QStringLiteral("source") << true << true;
    QTest::newRow("copy: source folder not writable")
        << TransferMode::Copy << QStringLiteral("source folder") << false << false;
    QTest::newRow("move: source folder not writable, one disk")
        << TransferMode::Move << QStringLiteral("source folder") << true << false;
    QTest::newRow("move: source folder not writable, across disks")
        << TransferMode::Move << QStringLiteral("source folder") << true << true;
    addModeRows("searched folder not readable", [](QTestData& row) {
        row << QStringLiteral("unreadable folder") << false << false;
    });
    addModeRows("searched folder not searchable",
                [](QTestData& row) { row << QStringLiteral("closed folder") << false << false; });
}

void TestFaultRuns::withoutPermission() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, fault);
    QFETCH(bool, fails);
    QFETCH(bool, acrossDisks);
    if (acrossDisks) {
        REQUIRE_ROOT("mounting a tmpfs as the other disk");
        QVERIFY(tree_->mountTmpfs("dst", "size=8m"));
    }
    const std::string free = source("free.jpg");
    const std::string victim =
        source(fault == "source folder" ? "locked/victim.jpg" : "victim.jpg");
    if (runningAsRoot()) {
        QVERIFY(tree_->giveToNobody());
    }
    Expectation expect;
    expect.mode = mode;
    const std::string lockedFolder = parentOf(victim);
    if (fault == "destination") {
        QVERIFY(makeFolders(dst_ + "/2006"));
        if (runningAsRoot()) {
            QVERIFY(tree_->giveToNobody());
        }
        QCOMPARE(::chmod((dst_ + "/2006").c_str(), 0555), 0);
        expect.failing = {{free, kNoPermission}, {victim, kNoPermission}, {tail_, kNoPermission}};
    } else if (fault == "base") {
        QVERIFY(makeFolders(dst_));
        if (runningAsRoot()) {
            QVERIFY(tree_->giveToNobody());
        }
        QCOMPARE(::chmod(dst_.c_str(), 0555), 0);
        // Found before the sort: one answer, no file tried.
        expect.notReached = {free, victim, tail_};
    } else if (fault == "source") {
        QCOMPARE(::chmod(victim.c_str(), 0), 0);
        if (fails) {
            expect.failing = {{victim, kNoPermission}};
        }
    } else if (fault == "source folder") {
        QCOMPARE(::chmod(lockedFolder.c_str(), 0555), 0);
        if (fails) {
            // Across disks the copy is made and kept, the source can't go: both stay.
            expect.failing = {{victim, acrossDisks ? kSourceStays : kNoPermission}};
            expect.failedMoveMayLeaveCopy = acrossDisks;
        }
    }
    std::string hidden;
    if (fault == "unreadable folder" || fault == "closed folder") {
        hidden = source("locked/hidden.jpg");
        if (runningAsRoot()) {
            QVERIFY(tree_->giveToNobody());
        }
        QCOMPARE(::chmod(parentOf(hidden).c_str(), fault == "unreadable folder" ? 0311 : 0644), 0);
    }
    run({{src_}, dst_, mode}, expect, true);
    if (!expect.notReached.empty()) {
        QCOMPARE(last_.errors.size(), 1);
        QVERIFY2(last_.errors[0].contains(kNoPermission), qPrintable(last_.errors[0]));
    }
    // A folder the search could not read is passed over, and the search goes on.
    if (!hidden.empty()) {
        QVERIFY(std::find(last_.listed.begin(), last_.listed.end(), hidden) == last_.listed.end());
        QVERIFY(std::find(last_.listed.begin(), last_.listed.end(), free) != last_.listed.end());
    }
}

// 4: a move across disks whose source can't be removed keeps both the copy and the source.
void TestFaultRuns::sourceThatCannotBeRemoved_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("acrossDisks");
    QTest::addColumn<QString>("reason"); // empty: succeeds
    QTest::addColumn<bool>("copyStays");
    QTest::newRow("copy: immutable source")
        << TransferMode::Copy << "immutable" << true << "" << false;
    QTest::newRow("move across: immutable source")
        << TransferMode::Move << "immutable" << true << kSourceStays << true;
    QTest::newRow("move on one disk: immutable source")
        << TransferMode::Move << "immutable" << false << kNoPermission << false;
    QTest::newRow("copy: source folder bound read-only")
        << TransferMode::Copy << "read-only bind" << false << "" << false;
    QTest::newRow("move: source folder bound read-only")
        << TransferMode::Move << "read-only bind" << false << kSourceStays << true;
}

void TestFaultRuns::sourceThatCannotBeRemoved() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, lock);
    QFETCH(bool, acrossDisks);
    QFETCH(QString, reason);
    QFETCH(bool, copyStays);
    REQUIRE_ROOT("chattr +i and bind mounts");
    if (acrossDisks) {
        QVERIFY(tree_->mountTmpfs("dst", "size=8m"));
    }
    const std::string free = source("free.jpg");
    const std::string locked = source("locked/only-copy.jpg");
    if (lock == "immutable") {
        if (!tree_->makeImmutable(locked)) {
            QSKIP("the temporary folder's file system has no immutable flag");
        }
    } else {
        QVERIFY(tree_->bindReadOnly(parentOf(locked)));
    }
    Expectation expect;
    expect.mode = mode;
    if (!reason.isEmpty()) {
        expect.failing = {{locked, reason.toStdString()}};
    }
    expect.failedMoveMayLeaveCopy = copyStays;
    run({{src_}, dst_, mode}, expect);
    if (copyStays) {
        QVERIFY(takeSnapshot(dst_).count(dst_ + "/2006/only-copy.jpg") == 1);
    }
}

// 6: taken names, in a chain, by a file of the same run, at the file system's name limit.
void TestFaultRuns::collisionChains_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QByteArrayList>("sources");  // relative to the source folder
    QTest::addColumn<QByteArrayList>("taken");    // already in the destination folder
    QTest::addColumn<QByteArrayList>("expected"); // names that must appear there
    const QByteArray longStem(251, 'x');
    const QByteArray cut(247, 'x');
    addModeRows("chain of three taken", [](QTestData& row) {
        row << QByteArrayList{"a.jpg"} << QByteArrayList{"a.jpg", "a (2).jpg", "a (3).jpg"}
            << QByteArrayList{"a (4).jpg"};
    });
    addModeRows("two listed files of one name", [](QTestData& row) {
        row << QByteArrayList{"one/a.jpg", "two/a.jpg"} << QByteArrayList{"a.jpg"}
            << QByteArrayList{"a (2).jpg", "a (3).jpg"};
    });
    addModeRows("255-byte name taken", [&](QTestData& row) {
        row << QByteArrayList{longStem + ".jpg"} << QByteArrayList{longStem + ".jpg"}
            << QByteArrayList{cut + " (2).jpg"};
    });
    addModeRows("255-byte name, its cut second name taken too", [&](QTestData& row) {
        row << QByteArrayList{longStem + ".jpg"}
            << QByteArrayList{longStem + ".jpg", cut + " (2).jpg"}
            << QByteArrayList{cut + " (3).jpg"};
    });
}

void TestFaultRuns::collisionChains() {
    QFETCH(TransferMode, mode);
    QFETCH(QByteArrayList, sources);
    QFETCH(QByteArrayList, taken);
    QFETCH(QByteArrayList, expected);
    const std::string folder = dst_ + "/2006";
    QVERIFY(makeFolders(folder));
    for (const QByteArray& name : taken) {
        QVERIFY(createFile(folder + "/" + name.toStdString(), "taken " + name.toStdString()));
    }
    for (const QByteArray& name : sources) {
        source(name.toStdString());
    }
    Expectation expect;
    expect.mode = mode;
    run({{src_}, dst_, mode}, expect);
    const Snapshot after = takeSnapshot(folder);
    for (const QByteArray& name : expected) {
        QVERIFY2(after.count(folder + "/" + name.toStdString()) == 1, name.constData());
    }
}

// 7: a link already at the destination name is a taken name; what it points at is not touched.
void TestFaultRuns::linkAtTheDestinationName_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("link");
    addModeRows("link to a victim file", [](QTestData& row) { row << QStringLiteral("file"); });
    addModeRows("dangling link", [](QTestData& row) { row << QStringLiteral("dangling"); });
    addModeRows("link to a victim folder", [](QTestData& row) { row << QStringLiteral("folder"); });
}

void TestFaultRuns::linkAtTheDestinationName() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, link);
    const std::string victim = tree_->path("victim");
    if (link == "file") {
        QVERIFY(createFile(victim, "precious"));
    } else if (link == "folder") {
        QVERIFY(makeFolders(victim));
        QVERIFY(createFile(victim + "/a.jpg", "precious"));
    }
    QVERIFY(makeFolders(dst_ + "/2006"));
    QCOMPARE(::symlink(victim.c_str(), (dst_ + "/2006/a.jpg").c_str()), 0);
    source("a.jpg");
    Expectation expect;
    expect.mode = mode;
    run({{src_}, dst_, mode}, expect);
    QVERIFY(takeSnapshot(dst_).count(dst_ + "/2006/a (2).jpg") == 1);
}

// 8: links that make a folder contain itself; the search ends and lists every file once.
void TestFaultRuns::folderLinkLoops_data() {
    QTest::addColumn<QStringList>("links"); // "name -> target", made in the source folder
    QTest::newRow("ln -s . loop") << QStringList{"loop -> ."};
    QTest::newRow("ln -s .. up") << QStringList{"sub/up -> .."};
    QTest::newRow("a -> b -> a") << QStringList{"a -> b", "b -> a"};
    QTest::newRow("deep link to the top") << QStringList{"sub/deeper/top -> ../.."};
    QTest::newRow("link to the search root by its full path") << QStringList{"sub/root -> <src>"};
}

void TestFaultRuns::folderLinkLoops() {
    QFETCH(QStringList, links);
    source("one.jpg");
    source("sub/two.jpg");
    source("sub/deeper/three.jpg");
    for (const QString& link : links) {
        const QStringList parts = link.split(" -> ");
        const std::string target = parts[1] == "<src>" ? src_ : parts[1].toStdString();
        QCOMPARE(::symlink(target.c_str(), (src_ + "/" + parts[0].toStdString()).c_str()), 0);
    }
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
        Expectation expect;
        expect.mode = mode;
        run({{src_}, dst_ + "-" + modeName(mode), mode}, expect);
        if (QTest::currentTestFailed()) {
            return;
        }
        std::vector<std::string> sorted = last_.listed;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted,
                 (std::vector<std::string>{src_ + "/one.jpg", src_ + "/sub/deeper/three.jpg",
                                           src_ + "/sub/two.jpg", tail_}));
    }
}

// 9: the file changes between the search and the sort.
void TestFaultRuns::sourceChangedAfterTheSearch_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason"); // empty: the file as it now is arrives
    for (const auto& [change, reason] : std::vector<std::pair<const char*, const char*>>{
             {"deleted", kNotFound},
             {"grown", ""},
             {"shrunk to nothing", ""},
             {"replaced by a folder", kNotRegular},
             {"replaced by a FIFO", kNotRegular},
             {"replaced by a link to a device", kNotRegular}}) {
        addModeRows(change, [&](QTestData& row) { row << QString(change) << QString(reason); });
    }
}

void TestFaultRuns::sourceChangedAfterTheSearch() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, change);
    QFETCH(QString, reason);
    source("first.jpg");
    const std::string victim = source("changing.jpg", 5000);
    source("last.jpg");
    RunSpec spec{{src_}, dst_, mode};
    spec.afterSearch = [&](TForm1&) {
        const std::string path = victim;
        if (change == "grown" || change == "shrunk to nothing") {
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (change == "grown") {
                const std::string more = content(70000, 77);
                QCOMPARE(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
            } else {
                QCOMPARE(::ftruncate(fd, 0), 0);
            }
            ::close(fd);
            return;
        }
        QCOMPARE(::unlink(path.c_str()), 0);
        if (change == "replaced by a folder") {
            QCOMPARE(::mkdir(path.c_str(), 0755), 0);
        } else if (change == "replaced by a FIFO") {
            QCOMPARE(::mkfifo(path.c_str(), 0644), 0);
        } else if (change == "replaced by a link to a device") {
            QCOMPARE(::symlink("/dev/zero", path.c_str()), 0);
        }
    };
    Expectation expect;
    expect.mode = mode;
    if (!reason.isEmpty()) {
        expect.failing = {{victim, reason.toStdString()}};
    }
    run(spec, expect);
}

// 9: the file changes while the sort runs: before its row comes, or in the middle of its copy
// (the progress window lets events run between the pieces of a large file).
void TestFaultRuns::sourceChangedDuringTheSort_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("acrossDisks");
    QTest::addColumn<QString>("reason"); // empty: the file as it now is arrives
    for (const bool across : {false, true}) {
        const char* where = across ? " (across disks)" : "";
        for (const auto& [change, reason] : std::vector<std::pair<const char*, const char*>>{
                 {"deleted before its row", kNotFound},
                 {"grown before its row", ""},
                 {"grown during its copy", kChanged},
                 {"shrunk during its copy", kChanged}}) {
            const std::string tag = std::string(change) + where;
            // On one disk a move is a rename: there is no copy to change under.
            if (!across && std::string(change).find("during") != std::string::npos) {
                QTest::addRow("copy: %s", tag.c_str())
                    << TransferMode::Copy << QString(change) << across << QString(reason);
                continue;
            }
            addModeRows(tag.c_str(), [&](QTestData& row) {
                row << QString(change) << across << QString(reason);
            });
        }
    }
}

void TestFaultRuns::sourceChangedDuringTheSort() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, change);
    QFETCH(bool, acrossDisks);
    QFETCH(QString, reason);
    if (acrossDisks) {
        REQUIRE_ROOT("mounting a tmpfs as the other disk");
        QVERIFY(tree_->mountTmpfs("dst", "size=64m"));
    }
    const bool duringCopy = change.contains("during");
    // Three pieces of 8 MiB and a bit: events run after the first.
    const std::size_t size = duringCopy ? 17 * kMiB + 3 : 4000;
    source("a.jpg");
    source("b.jpg");
    source("c.jpg", size);
    RunSpec spec{{src_}, dst_, mode};
    spec.progressAtOnce = true;
    Expectation expect;
    expect.mode = mode;
    // Changed during its copy: the large file; before its row: the source folder's last row.
    std::string victim;
    bool changed = false;
    spec.afterSearch = [&](TForm1& form) {
        const auto listed = listedPaths(form);
        victim = duringCopy ? src_ + "/c.jpg" : listed[listed.size() - 2];
        if (!reason.isEmpty()) {
            expect.failing = {{victim, reason.toStdString()}};
        }
    };
    spec.whileSorting = [&](TForm1& form) {
        if (changed) {
            return;
        }
        const int row = form.findChild<QProgressBar*>("ProgressBar1")->value();
        const bool itsTurn = form.results().cell(ResultsList::Path, row) == victim;
        const bool beforeIt = form.results().cell(ResultsList::Path, row + 1) == victim;
        if ((duringCopy && itsTurn) || (!duringCopy && beforeIt)) {
            changed = true;
            if (change.startsWith("deleted")) {
                QCOMPARE(::unlink(victim.c_str()), 0);
                before_.erase(victim);
                return;
            }
            const int fd = ::open(victim.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (change.startsWith("shrunk")) {
                QCOMPARE(::ftruncate(fd, 1000), 0);
            } else {
                const std::string more = content(5000, 55);
                QCOMPARE(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
            }
            ::close(fd);
            // The file as it now is: what a successful transfer must deliver, what a failed
            // one must leave.
            const int again = ::open(victim.c_str(), O_RDONLY | O_CLOEXEC);
            before_[victim].digest = digestOf(again);
            ::close(again);
        }
    };
    run(spec, expect);
    QVERIFY2(changed, "the change was never made: the case tested nothing");
}

// 10: the destination is the searched folder itself, or a folder inside it.
void TestFaultRuns::destinationInsideTheSearchedTree_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("base"); // relative to the source folder
    QTest::addColumn<int>("rule");
    addModeRows("by extension into the searched folder",
                [](QTestData& row) { row << QString() << static_cast<int>(Rule::Extension); });
    addModeRows("by date into the searched folder", [](QTestData& row) {
        row << QString() << static_cast<int>(Rule::ModificationDate);
    });
    addModeRows("by date into a folder inside the tree", [](QTestData& row) {
        row << QStringLiteral("sorted") << static_cast<int>(Rule::ModificationDate);
    });
}

void TestFaultRuns::destinationInsideTheSearchedTree() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, base);
    QFETCH(int, rule);
    source("a.jpg");
    const std::string makefile = source("Makefile");
    source("sub/b.png");
    RunSpec spec{{src_},
                 base.isEmpty() ? src_ : src_ + "/" + base.toStdString(),
                 mode,
                 static_cast<Rule>(rule)};
    Expectation expect;
    expect.mode = mode;
    if (base.isEmpty() && rule == static_cast<int>(Rule::Extension)) {
        expect.staysPut = {makefile}; // no extension: its folder is the base, where it is
    }
    run(spec, expect);
}

// 11: one file in two rows: two spellings of its folder, or two hard links.
void TestFaultRuns::oneFileListedTwice_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("how");
    addModeRows("doubled slash", [](QTestData& row) { row << QStringLiteral("slash"); });
    addModeRows("through a linked parent", [](QTestData& row) { row << QStringLiteral("link"); });
    addModeRows("two hard links", [](QTestData& row) { row << QStringLiteral("hard links"); });
}

void TestFaultRuns::oneFileListedTwice() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, how);
    const std::string file = source("one/a.jpg");
    RunSpec spec{{src_ + "/one"}, dst_, mode};
    Expectation expect;
    expect.mode = mode;
    std::string second;
    if (how == "hard links") {
        makeFolders(src_ + "/two");
        second = src_ + "/two/a.jpg";
        QCOMPARE(::link(file.c_str(), second.c_str()), 0);
        spec.folders = {src_};
    } else if (how == "slash") {
        spec.folders.push_back(tree_->root() + "//src//one");
        second = tree_->root() + "//src//one/a.jpg";
    } else {
        QCOMPARE(::symlink(src_.c_str(), tree_->path("alias").c_str()), 0);
        spec.folders.push_back(tree_->path("alias/one"));
        second = tree_->path("alias/one/a.jpg");
    }
    // A move takes the file with the first row; the second finds it gone and says so.
    if (mode == TransferMode::Move && how != "hard links") {
        expect.failing = {{second, kNotFound}};
    }
    run(spec, expect);
    QCOMPARE(last_.listed.size(), std::size_t{3});
}

// The same folder searched again, appended, through a bind mount of its disk: another mount,
// where a rename fails with EXDEV, so the second row of a move tries a copy of a file the first
// row took. Each file arrives once (a move) or twice (a copy, the second "(2)"), nothing is lost.
void TestFaultRuns::oneFileListedTwiceThroughABindMount_data() {
    QTest::addColumn<TransferMode>("mode");
    addModeRows("appended through a bind mount");
}

void TestFaultRuns::oneFileListedTwiceThroughABindMount() {
    QFETCH(TransferMode, mode);
    if (!runningAsRoot()) {
        QSKIP("a bind mount needs root");
    }
    const std::string file = source("one/a.jpg");
    const std::string data = readFile(file);
    const std::string bound = tree_->folder("bound");
    QCOMPARE(::mount(src_.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr), 0);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{bound};

    const Watchdog watchdog(120);
    const RunRecord run = searchThenSort(RunSpec({src_ + "/one", bound + "/one"}, dst_, mode));
    QCOMPARE(run.listed.size(), std::size_t{2});
    QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors.join('\n')));
    const std::string arrived = dst_ + "/2006/a.jpg";
    QCOMPARE(readFile(arrived), data);
    if (mode == TransferMode::Move) {
        QVERIFY(!exists(file));
        QVERIFY(!exists(dst_ + "/2006/a (2).jpg"));
        QCOMPARE(run.failures.size(), qsizetype{1});
        QVERIFY2(run.failures.front().startsWith(failurePrefix(bound + "/one/a.jpg")),
                 qPrintable(run.failures.front()));
    } else {
        QCOMPARE(readFile(file), data);
        QCOMPARE(readFile(dst_ + "/2006/a (2).jpg"), data);
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join('\n')));
    }
}

// The disk the photos are on is unmounted half-way through the sort (lazily, as a desktop does
// for a busy disk: what is open stays readable, every path is gone). The sort goes on to its
// end, each row arrives or says why not, and every photo is afterwards whole on the disk or
// under its final name; a copy never takes a source.
void TestFaultRuns::sourceDiskUnmountedMidSort_data() {
    QTest::addColumn<TransferMode>("mode");
    addModeRows("source disk unmounted");
}

void TestFaultRuns::sourceDiskUnmountedMidSort() {
    QFETCH(TransferMode, mode);
    constexpr int kPhotos = 40;
    BRELK_MAKE_DISK(stick, testing::DiskKind::Ext4, tree_->path("stick"), 32);
    const std::string photos = stick->path() + "/DCIM";
    QVERIFY(makeFolders(photos));
    std::map<std::string, std::string> data;
    for (int i = 0; i < kPhotos; ++i) {
        const std::string name = "IMG_" + std::to_string(1000 + i) + ".JPG";
        data[name] = content(20000, static_cast<unsigned>(i + 1));
        QVERIFY(createFile(photos + "/" + name, data[name], kOctober2006));
    }
    bool pulled = false;
    int failures = 0;
    RunSpec spec({photos}, dst_, mode);
    spec.whileSorting = [&](TForm1& form) {
        if (!pulled && form.findChild<QProgressBar*>("ProgressBar1")->value() >= kPhotos / 2) {
            pulled = ::umount2(stick->path().c_str(), MNT_DETACH) == 0;
        }
    };
    {
        const Watchdog watchdog(120);
        const RunRecord run = searchThenSort(spec);
        QVERIFY(pulled);
        QCOMPARE(run.listed.size(), std::size_t{kPhotos});
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors.join('\n')));
        failures = static_cast<int>(run.failures.size());
    }
    // Plugged in again: the sort's descriptors are closed, the disk is whole once more.
    const auto again =
        testing::TestDisk::mountExt4Image(stick->image(), tree_->path("again"), true);
    QVERIFY2(again->ready(), again->problem().c_str());
    int arrived = 0;
    for (const auto& [name, bytes] : data) {
        const bool onStick = readFile(again->path() + "/DCIM/" + name) == bytes;
        const std::string copy = readFile(dst_ + "/2006/" + name);
        const bool copied = copy == bytes;
        QVERIFY2(onStick || copied, ("lost: " + name).c_str());
        QVERIFY2(copied || !exists(dst_ + "/2006/" + name), ("not whole: " + name).c_str());
        QVERIFY2(mode == TransferMode::Move || onStick,
                 ("a copy took the source: " + name).c_str());
        arrived += copied ? 1 : 0;
    }
    QCOMPARE(arrived + failures, kPhotos);
    QVERIFY2(arrived >= kPhotos / 2 - 1, "the rows before the unmount should have arrived");
}

// 12: names that are not text, or that a shell would trip over, and paths past PATH_MAX.
void TestFaultRuns::awkwardNames_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QByteArray>("name"); // relative to the source folder
    QTest::addColumn<bool>("deepBase");
    const QByteArray deep = QByteArray(200, 'd').append('/').repeated(22) + "deep.jpg";
    for (const auto& [tag, name] : std::vector<std::pair<const char*, QByteArray>>{
             {"Latin-1 name", "caf\xe9.jpg"},
             {"cut UTF-8 sequence", "\xd0\xd0.jpg"},
             {"newline", "two\nlines.jpg"},
             {"quotes", "it's \"quoted\".jpg"},
             {"leading dash", "-rf.jpg"},
             {"star and question mark", "*?.jpg"},
             {"backslash and tab", "back\\slash\ttab.jpg"},
             {"source path past 4096 bytes", deep}}) {
        addModeRows(tag, [&](QTestData& row) { row << name << false; });
    }
    addModeRows("destination path past 4096 bytes",
                [](QTestData& row) { row << QByteArray("plain.jpg") << true; });
}

void TestFaultRuns::awkwardNames() {
    QFETCH(TransferMode, mode);
    QFETCH(QByteArray, name);
    QFETCH(bool, deepBase);
    source("before.jpg");
    const std::string awkward = source(name.toStdString());
    QVERIFY(takeSnapshot(src_).count(awkward) == 1);
    const std::string base =
        deepBase ? dst_ + "/" + QByteArray(200, 'b').append('/').repeated(22).toStdString() : dst_;
    Expectation expect;
    expect.mode = mode;
    run({{src_}, base, mode}, expect);
    QVERIFY(std::find(last_.listed.begin(), last_.listed.end(), awkward) != last_.listed.end());
}

// 13: FIFOs, sockets and devices are never listed and never opened: a FIFO opened for reading
// would block and /dev/zero would never end (the watchdog ends the test if either happens).
void TestFaultRuns::specialFilesInTheTree_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("needsRoot");
    QTest::newRow("FIFO") << "FIFO" << false;
    QTest::newRow("link to a FIFO") << "link to a FIFO" << false;
    QTest::newRow("socket") << "socket" << false;
    QTest::newRow("link to /dev/zero") << "link to /dev/zero" << false;
    QTest::newRow("character device like /dev/zero") << "device" << true;
}

void TestFaultRuns::specialFilesInTheTree() {
    QFETCH(QString, kind);
    QFETCH(bool, needsRoot);
    if (needsRoot) {
        REQUIRE_ROOT("mknod");
    }
    const std::string regular = source("regular.jpg");
    const std::string special = src_ + "/special.jpg";
    if (kind == "FIFO") {
        QCOMPARE(::mkfifo(special.c_str(), 0644), 0);
    } else if (kind == "link to a FIFO") {
        QCOMPARE(::mkfifo(tree_->path("fifo").c_str(), 0644), 0);
        QCOMPARE(::symlink(tree_->path("fifo").c_str(), special.c_str()), 0);
    } else if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(special.size() < sizeof address.sun_path);
        std::copy(special.begin(), special.end(), address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    } else if (kind == "link to /dev/zero") {
        QCOMPARE(::symlink("/dev/zero", special.c_str()), 0);
    } else {
        QCOMPARE(::mknod(special.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
    }
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
        Expectation expect;
        expect.mode = mode;
        run({{src_}, dst_, mode}, expect);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(last_.listed, (std::vector<std::string>{regular, tail_}));
    }
}

// 14: a date text that is no date stops the sort at its row, with the error shown; the rows
// before it are done, nothing after it is touched.
void TestFaultRuns::textsThatAreNoDate_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<int>("badRow"); // 0: the search found nothing, its empty row is sorted
    QTest::addColumn<QString>("text");
    addModeRows("garbage in the first row",
                [](QTestData& row) { row << 1 << QStringLiteral("garbage"); });
    addModeRows("garbage in the second row",
                [](QTestData& row) { row << 2 << QStringLiteral("garbage"); });
    addModeRows("a date that does not exist",
                [](QTestData& row) { row << 3 << QStringLiteral("31.02.2006"); });
    addModeRows("empty list", [](QTestData& row) { row << 0 << QString(); });
}

void TestFaultRuns::textsThatAreNoDate() {
    QFETCH(TransferMode, mode);
    QFETCH(int, badRow);
    QFETCH(QString, text);
    Expectation expect;
    expect.mode = mode;
    RunSpec spec{{src_}, dst_, mode};
    if (badRow == 0) {
        // Only the empty folder: no tail, whose row would be the first.
        const Snapshot before = takeSnapshot(tree_->root());
        const Watchdog watchdog(60);
        last_ = searchThenSort(spec);
        QCOMPARE(last_.errors, QStringList{"'' is not a valid date"});
        QVERIFY(last_.listed.empty());
        CHECK_RUN(before, takeSnapshot(tree_->root()), last_, expect);
        return;
    }
    source("a.jpg");
    source("b.jpg");
    source("c.jpg");
    spec.afterSearch = [&](TForm1& form) {
        form.results().setCell(ResultsList::Modified, badRow, text.toStdString());
        expect.notReached = {form.results().cell(ResultsList::Path, badRow)};
    };
    run(spec, expect);
    QCOMPARE(last_.errors, QStringList{"'" + text + "' is not a valid date"});
}

QTEST_MAIN(TestFaultRuns)
#include "test_fault_runs.moc"
