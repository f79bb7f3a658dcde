// SPDX-License-Identifier: GPL-3.0-or-later
// Groups committed by commitSoon(): their sync overlaps the next files, yet their names come
// only after it and in the order staged, a request that could meet them waits for them, and
// nothing of them is lost when the group goes or the folder does.
#include "platform/posix/file_identity.h"
#include "platform/posix/kept_folder.h"
#include "platform/posix/open_folder.h"
#include "platform/transfer/transfer_group.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/open_destination.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace brelk;
using brelk::testing::Destination;
using brelk::testing::DiskKind;
using brelk::testing::exists;
using brelk::testing::readFile;
using brelk::testing::TestDisk;
using brelk::testing::TestTree;

Q_DECLARE_METATYPE(brelk::TransferMode)
Q_DECLARE_METATYPE(brelk::IdenticalTwins)
Q_DECLARE_METATYPE(brelk::TransferGroup::Threads)

namespace {

QStringList visibleNames(const std::string& folder) {
    QStringList names = QDir(QString::fromStdString(folder)).entryList(QDir::Files);
    names.sort();
    return names;
}

// Everything hidden in the folder: a temporary left behind shows here.
QStringList hiddenNames(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QStringList() << QStringLiteral(".*"),
                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// "IMG.jpg" for the first file of that name in a folder, then "IMG (2).jpg", ...
std::string numbered(std::size_t index) {
    return index == 0 ? std::string("IMG.jpg") : "IMG (" + std::to_string(index + 1) + ").jpg";
}

std::string describe(const std::optional<FileStamp>& stamp) {
    if (!stamp) {
        return "none";
    }
    return "dev " + std::to_string(stamp->device) + " ino " + std::to_string(stamp->inode) +
           " size " + std::to_string(stamp->size) + " mtime " + std::to_string(stamp->mtimeNs) +
           " ctime " + std::to_string(stamp->ctimeNs);
}

// Every outcome told so far, and how many times each source was told.
struct Outcomes {
    std::vector<TransferGroup::Outcome> all;

    void staged(const std::string& source, const Status& status) {
        if (!status) {
            all.push_back({source, Result<std::string>::failure(status.reason())});
        }
    }
    void take(TransferGroup& group) {
        for (TransferGroup::Outcome& outcome : group.takeFinished()) {
            all.push_back(std::move(outcome));
        }
    }
    int count(const std::string& source) const {
        return static_cast<int>(std::count_if(
            all.begin(), all.end(), [&](const auto& outcome) { return outcome.source == source; }));
    }
    const TransferGroup::Outcome* of(const std::string& source) const {
        for (const TransferGroup::Outcome& outcome : all) {
            if (outcome.source == source) {
                return &outcome;
            }
        }
        return nullptr;
    }
};

std::string why(const TransferGroup::Outcome* outcome) {
    if (outcome == nullptr) {
        return "no outcome";
    }
    return outcome->result ? outcome->result.value() : outcome->result.reason().describe();
}

} // namespace

class TestPendingCommit : public QObject {
    Q_OBJECT
private slots:
    void namesComeAfterTheSyncInListOrder_data();
    void namesComeAfterTheSyncInListOrder();
    void requestsThatCouldMeetThePendingNamesWait_data();
    void requestsThatCouldMeetThePendingNamesWait();
    void groupGoneWithAPendingCommit_data();
    void groupGoneWithAPendingCommit();
    void stampsAreTheCopiesAsNamed_data();
    void stampsAreTheCopiesAsNamed();
    void pendingGroupInARemovedFolderFails_data();
    void pendingGroupInARemovedFolderFails();
};

void TestPendingCommit::namesComeAfterTheSyncInListOrder_data() {
    QTest::addColumn<QList<int>>("groups"); // files staged before each commitSoon(), then the last
    QTest::addColumn<bool>("syncAtEnd");    // the last group ends with syncDestinationsAtEnd()
    QTest::addColumn<TransferGroup::Threads>("threads");
    QTest::addColumn<int>("pauseMs"); // after each commitSoon(): its sync is then likely done
    QTest::addColumn<bool>("large");  // over 4 MiB: written on the calling thread, no thread used
    using T = TransferGroup::Threads;
    QTest::newRow("one pending, three after")
        << QList<int>{1, 3} << false << T::WhenSlow << 0 << false;
    QTest::newRow("three pending, one after")
        << QList<int>{3, 1} << false << T::WhenSlow << 0 << false;
    QTest::newRow("pending, none after") << QList<int>{4, 0} << false << T::WhenSlow << 0 << false;
    QTest::newRow("sync done by the next stage")
        << QList<int>{2, 2} << false << T::WhenSlow << 200 << false;
    QTest::newRow("two pending groups in turn")
        << QList<int>{2, 2, 2} << true << T::WhenSlow << 0 << false;
    QTest::newRow("as on a slow disk") << QList<int>{2, 3, 1} << false << T::Always << 0 << false;
    QTest::newRow("large files") << QList<int>{2, 2, 1} << true << T::WhenSlow << 0 << true;
}

// Same-named files from several folders go into one: whatever group they were in and however
// its sync went, they are named "IMG.jpg", "IMG (2).jpg", ... in the order staged.
void TestPendingCommit::namesComeAfterTheSyncInListOrder() {
    QFETCH(QList<int>, groups);
    QFETCH(bool, syncAtEnd);
    QFETCH(TransferGroup::Threads, threads);
    QFETCH(int, pauseMs);
    QFETCH(bool, large);
    const auto contentOf = [large](std::size_t row) {
        const std::string text = "row " + std::to_string(row);
        return large ? text + std::string(5u << 20, 'x') : text;
    };
    const TestTree tree;
    QVERIFY(tree.isValid());
    const Destination to(tree.folder("dst"));
    std::vector<std::string> sources;
    Outcomes outcomes;
    TransferGroup group;
    group.setThreads(threads);
    std::size_t committed = 0; // files of the groups before the one staged now
    std::size_t confirmed = 0; // ... before the one committed last
    for (qsizetype g = 0; g < groups.size(); ++g) {
        for (int i = 0; i < groups[g]; ++i) {
            const std::string row = std::to_string(sources.size());
            QVERIFY(tree.file("src/" + row + "/IMG.jpg", contentOf(sources.size())));
            sources.push_back(tree.path("src/" + row + "/IMG.jpg"));
            const Status staged = group.stage({sources.back(), to.path}, to.kept);
            QVERIFY2(staged.ok(), staged.ok() ? "" : staged.reason().describe().c_str());
            outcomes.take(group);
        }
        if (g + 1 == groups.size()) {
            break;
        }
        group.commitSoon();
        // The group before has its names now (one group waits at a time); this one has none
        // until its sync is done and the group is called again. The group before counts as
        // done only once this group's sync, begun after its names, is done too.
        QCOMPARE(visibleNames(to.path).size(), static_cast<qsizetype>(committed));
        outcomes.take(group);
        QCOMPARE(outcomes.all.size(), confirmed);
        QVERIFY(!group.empty());
        confirmed = committed;
        committed = sources.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    if (syncAtEnd) {
        const Status synced = group.syncDestinationsAtEnd();
        QVERIFY2(synced.ok(), synced.ok() ? "" : synced.reason().describe().c_str());
    } else {
        // The names come with a commit; they count once a sync after them is done.
        group.commit();
        QCOMPARE(visibleNames(to.path).size(), static_cast<qsizetype>(sources.size()));
        QVERIFY(group.syncDestinationsAtEnd());
    }
    outcomes.take(group);
    QVERIFY(group.empty());
    QCOMPARE(outcomes.all.size(), sources.size());
    QStringList expected;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const TransferGroup::Outcome* outcome = outcomes.of(sources[i]);
        QCOMPARE(outcomes.count(sources[i]), 1);
        QVERIFY2(outcome->result.ok(), why(outcome).c_str());
        QCOMPARE(outcome->result.value(), to.path + "/" + numbered(i));
        QVERIFY(!outcome->identical);
        QVERIFY(readFile(outcome->result.value()) == contentOf(i));
        QVERIFY(readFile(sources[i]) == contentOf(i));
        expected << QString::fromStdString(numbered(i));
    }
    expected.sort();
    QCOMPARE(visibleNames(to.path), expected);
    QCOMPARE(hiddenNames(to.path), QStringList());
}

void TestPendingCommit::requestsThatCouldMeetThePendingNamesWait_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<bool>("fromOtherDisk");
    QTest::addColumn<IdenticalTwins>("twins");
    QTest::addColumn<bool>("exactName"); // asks for "x.jpg" exactly
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("placedAs"); // where the second file ends; empty: it fails
    QTest::addColumn<bool>("identical");
    using I = IdenticalTwins;
    const auto copy = TransferMode::Copy;
    const auto move = TransferMode::Move;
    // A move within the disk is a rename, named at once; one from another disk removes its
    // source once named: neither may take "x.jpg" before the pending copy gets it.
    QTest::newRow("move within the disk") << move << false << I::Write << false << "second"
                                          << "x (2).jpg" << false;
    QTest::newRow("move from another disk") << move << true << I::Write << false << "second"
                                            << "x (2).jpg" << false;
    // A twin is looked for among named files: the pending copy must be one by then.
    QTest::newRow("copy skipping its identical twin")
        << copy << false << I::Skip << false << "first"
        << "x.jpg" << true;
    QTest::newRow("move skipping its identical twin")
        << move << false << I::Skip << false << "first"
        << "x.jpg" << true;
    QTest::newRow("copy skipping, but not identical")
        << copy << false << I::Skip << false << "other"
        << "x (2).jpg" << false;
    QTest::newRow("copy under its exact name") << copy << false << I::Write << true << "second"
                                               << "" << false;
}

// After commitSoon() of a copy "x.jpg", a request that could take that name or look for that
// copy as a twin makes the pending copy take its name first, already in that stage().
void TestPendingCommit::requestsThatCouldMeetThePendingNamesWait() {
    QFETCH(TransferMode, mode);
    QFETCH(bool, fromOtherDisk);
    QFETCH(IdenticalTwins, twins);
    QFETCH(bool, exactName);
    QFETCH(QString, content);
    QFETCH(QString, placedAs);
    QFETCH(bool, identical);
    const TestTree tree;
    const TestTree other(QStringLiteral("/dev/shm"));
    QVERIFY(tree.isValid() && other.isValid());
    struct stat here {};
    struct stat there {};
    QCOMPARE(::stat(tree.root().c_str(), &here), 0);
    QCOMPARE(::stat(other.root().c_str(), &there), 0);
    if (fromOtherDisk && here.st_dev == there.st_dev) {
        QSKIP("/dev/shm and the temporary folder are one file system here");
    }
    const Destination to(tree.folder("dst"));
    QVERIFY(tree.file("src/a/x.jpg", "first"));
    const TestTree& secondTree = fromOtherDisk ? other : tree;
    QVERIFY(secondTree.file("src/b/x.jpg", content.toStdString()));
    const std::string first = tree.path("src/a/x.jpg");
    const std::string second = secondTree.path("src/b/x.jpg");

    Outcomes outcomes;
    TransferGroup group;
    group.setThreads(TransferGroup::Threads::WhenSlow);
    outcomes.staged(first, group.stage({first, to.path}, to.kept));
    group.commitSoon();
    QVERIFY(!exists(to.path + "/x.jpg"));
    StageRequest request{second, to.path, mode, nullptr, twins};
    if (exactName) {
        request.name = "x.jpg";
        request.exactName = true;
    }
    outcomes.staged(second, group.stage(request, to.kept));
    QCOMPARE(readFile(to.path + "/x.jpg"), std::string("first"));
    QVERIFY(group.syncDestinationsAtEnd());
    outcomes.take(group);
    QVERIFY2(outcomes.of(first) != nullptr && outcomes.of(first)->result.ok(),
             why(outcomes.of(first)).c_str());

    QCOMPARE(outcomes.count(first), 1);
    QCOMPARE(outcomes.count(second), 1);
    QCOMPARE(outcomes.of(first)->result.value(), to.path + "/x.jpg");
    const TransferGroup::Outcome* outcome = outcomes.of(second);
    QStringList names{"x.jpg"};
    if (placedAs.isEmpty()) {
        QVERIFY2(!outcome->result.ok(), why(outcome).c_str());
        QCOMPARE(outcome->result.reason().kind, FailureKind::NameTaken);
        QCOMPARE(readFile(second), content.toStdString());
    } else {
        QVERIFY2(outcome->result.ok(), why(outcome).c_str());
        QCOMPARE(outcome->result.value(), to.path + "/" + placedAs.toStdString());
        QCOMPARE(outcome->identical, identical);
        if (!identical) {
            QCOMPARE(readFile(outcome->result.value()), content.toStdString());
            names << placedAs;
        }
        QCOMPARE(exists(second), mode == TransferMode::Copy);
    }
    names.sort();
    QCOMPARE(visibleNames(to.path), names);
    QCOMPARE(readFile(to.path + "/x.jpg"), std::string("first"));
    QCOMPARE(readFile(first), std::string("first"));
    QCOMPARE(hiddenNames(to.path), QStringList());
}

void TestPendingCommit::groupGoneWithAPendingCommit_data() {
    QTest::addColumn<bool>("fat");
    QTest::addColumn<int>("since"); // files staged after commitSoon()
    QTest::newRow("local disk, nothing staged since") << false << 0;
    QTest::newRow("local disk, files staged since") << false << 2;
    QTest::newRow("FAT card, nothing staged since") << true << 0;
    QTest::newRow("FAT card, files staged since") << true << 2;
}

// The group goes while its commit is pending (a local disk; a FAT card's is committed at once):
// those copies still get their names, and the files staged since, never committed, leave
// nothing (no name, no temporary).
void TestPendingCommit::groupGoneWithAPendingCommit() {
    QFETCH(bool, fat);
    QFETCH(int, since);
    const TestTree tree;
    QVERIFY(tree.isValid());
    BRELK_MAKE_DISK_IF(fat, card, DiskKind::Fat32, tree.path("card"));
    const std::string folder = card ? card->path() + "/dst" : tree.folder("dst");
    QVERIFY(!card || testing::makeFolder(folder));
    std::vector<std::string> sources;
    for (int row = 0; row < 5; ++row) {
        const std::string name = "src/" + std::to_string(row) + "/IMG.jpg";
        QVERIFY(tree.file(name, "row " + std::to_string(row)));
        sources.push_back(tree.path(name));
    }
    {
        const Destination to(folder);
        QVERIFY(to.fd.valid());
        TransferGroup group;
        for (int row = 0; row < 3 + since; ++row) {
            const Status staged = group.stage({sources[row], to.path}, to.kept);
            QVERIFY2(staged.ok(), staged.ok() ? "" : staged.reason().describe().c_str());
            if (row == 2) {
                group.commitSoon();
                // A disk of named temporaries is committed at once, so that a killed sort
                // leaves one group of them at most.
                QCOMPARE(visibleNames(folder).isEmpty(), !fat);
            }
        }
    }
    QCOMPARE(visibleNames(folder), (QStringList{"IMG (2).jpg", "IMG (3).jpg", "IMG.jpg"}));
    for (std::size_t row = 0; row < 3; ++row) {
        QCOMPARE(readFile(folder + "/" + numbered(row)), "row " + std::to_string(row));
    }
    QCOMPARE(hiddenNames(folder), QStringList());
    for (std::size_t row = 0; row < sources.size(); ++row) {
        QCOMPARE(readFile(sources[row]), "row " + std::to_string(row));
    }
}

void TestPendingCommit::stampsAreTheCopiesAsNamed_data() {
    QTest::addColumn<bool>("fat");
    QTest::newRow("local disk") << false;
    QTest::newRow("FAT card") << true;
}

// The journal recognises a copy by its stamp: the one an outcome brings must be that of the
// file under its path, whether it was named after a commitSoon() or by the commit().
void TestPendingCommit::stampsAreTheCopiesAsNamed() {
    QFETCH(bool, fat);
    const TestTree tree;
    QVERIFY(tree.isValid());
    BRELK_MAKE_DISK_IF(fat, card, DiskKind::Fat32, tree.path("card"));
    const std::string folder = card ? card->path() + "/dst" : tree.folder("dst");
    QVERIFY(!card || testing::makeFolder(folder));
    std::vector<std::string> sources;
    Outcomes outcomes;
    {
        const Destination to(folder);
        QVERIFY(to.fd.valid());
        TransferGroup group;
        for (int row = 0; row < 4; ++row) {
            const std::string name = "src/" + std::to_string(row) + ".jpg";
            QVERIFY(
                tree.file(name, std::string(100 + row, static_cast<char>('a' + row)), 1700000000));
            sources.push_back(tree.path(name));
            outcomes.staged(sources.back(), group.stage({sources.back(), to.path}, to.kept));
            if (row == 1) {
                group.commitSoon();
            }
        }
        QVERIFY(group.syncDestinationsAtEnd());
        outcomes.take(group);
    }
    QCOMPARE(outcomes.all.size(), sources.size());
    for (const std::string& source : sources) {
        const TransferGroup::Outcome* outcome = outcomes.of(source);
        QVERIFY2(outcome->result.ok(), why(outcome).c_str());
        const std::optional<FileStamp> now = stampAt(outcome->result.value());
        QVERIFY(now);
        QVERIFY2(outcome->stamp == now,
                 (source + ": " + describe(outcome->stamp) + ", on disk " + describe(now)).c_str());
    }
}

void TestPendingCommit::pendingGroupInARemovedFolderFails_data() {
    QTest::addColumn<QString>("next"); // what the group is asked for after the folder went
    QTest::newRow("a copy, then commit") << "copy";
    QTest::newRow("a move, which waits for the pending names") << "move";
    QTest::newRow("a copy, then sync at the end") << "sync";
}

// The pending group's folder is removed before its files get their names: each of them is
// reported as failed in that folder (not as copied), once, and every source stays. Files staged
// for another folder meanwhile still arrive.
void TestPendingCommit::pendingGroupInARemovedFolderFails() {
    QFETCH(QString, next);
    const TestTree tree;
    QVERIFY(tree.isValid());
    const Destination gone(tree.folder("dst/A"));
    const Destination kept(tree.folder("dst/B"));
    std::vector<std::string> sources;
    for (int row = 0; row < 3; ++row) {
        const std::string name = "src/" + std::to_string(row) + "/IMG.jpg";
        QVERIFY(tree.file(name, "row " + std::to_string(row)));
        sources.push_back(tree.path(name));
    }
    QVERIFY(tree.file("src/later.jpg", "later"));
    const std::string later = tree.path("src/later.jpg");

    Outcomes outcomes;
    TransferGroup group;
    for (const std::string& source : sources) {
        outcomes.staged(source, group.stage({source, gone.path}, gone.kept));
    }
    group.commitSoon();
    QVERIFY(outcomes.all.empty());
    // Its copies are unnamed temporaries so far: the folder is empty and can go.
    if (::rmdir(gone.path.c_str()) != 0) {
        QCOMPARE(errno, ENOTEMPTY);
        QSKIP("no unnamed temporaries on this disk: the folder holds named ones");
    }
    if (next == "move") {
        outcomes.staged(later, group.stage({later, kept.path, TransferMode::Move}, kept.kept));
        // Their names were given, or tried, before the move took its own (which counts once a
        // sync after it is done).
        outcomes.take(group);
        QCOMPARE(outcomes.all.size(), sources.size());
    } else {
        outcomes.staged(later, group.stage({later, kept.path}, kept.kept));
    }
    if (next == "sync") {
        const Status synced = group.syncDestinationsAtEnd();
        QVERIFY2(synced.ok(), synced.ok() ? "" : synced.reason().describe().c_str());
    } else {
        // The names come with a commit; they count once a sync after them is done.
        group.commit();
        QVERIFY(group.syncDestinationsAtEnd());
    }
    outcomes.take(group);

    QCOMPARE(outcomes.all.size(), sources.size() + 1);
    for (std::size_t row = 0; row < sources.size(); ++row) {
        const TransferGroup::Outcome* outcome = outcomes.of(sources[row]);
        QCOMPARE(outcomes.count(sources[row]), 1);
        QVERIFY2(!outcome->result.ok(), why(outcome).c_str());
        const Failure& failure = outcome->result.reason();
        QVERIFY2(failure.error == ENOENT && failure.step == FailureStep::PlacingInFolder &&
                     failure.path == gone.path,
                 failure.describe().c_str());
        QVERIFY(!outcome->stamp);
        QCOMPARE(readFile(sources[row]), "row " + std::to_string(row));
    }
    QVERIFY(!exists(gone.path));
    const TransferGroup::Outcome* outcome = outcomes.of(later);
    QVERIFY2(outcome->result.ok(), why(outcome).c_str());
    QCOMPARE(outcome->result.value(), kept.path + "/later.jpg");
    QCOMPARE(readFile(kept.path + "/later.jpg"), std::string("later"));
    QCOMPARE(exists(later), next != "move");
    QCOMPARE(visibleNames(kept.path), QStringList{"later.jpg"});
    QCOMPARE(hiddenNames(kept.path), QStringList());
}

QTEST_GUILESS_MAIN(TestPendingCommit)
#include "test_pending_commit.moc"
