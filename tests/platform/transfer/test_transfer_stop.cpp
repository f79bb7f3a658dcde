// SPDX-License-Identifier: GPL-3.0-or-later
// A stop asked while a group is under way on a slow card, and a FAT card whose driver numbers
// its files afresh once the kernel forgets them: what each leaves and what it reports.
#include "platform/transfer/transfer_group.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/open_destination.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace brelk;
using brelk::testing::Destination;
using brelk::testing::DiskKind;
using brelk::testing::exists;
using brelk::testing::readFile;
using brelk::testing::TestTree;

Q_DECLARE_METATYPE(brelk::TransferMode)

namespace {

// The files below `folder` whose names start with ".brelk-": the group's own temporaries.
std::size_t temporariesIn(const std::string& folder) {
    std::size_t count = 0;
    for (const QString& name :
         QDir(QString::fromStdString(folder))
             .entryList(QStringList() << QStringLiteral(".brelk-*"), QDir::Files | QDir::Hidden)) {
        count += name.isEmpty() ? 0 : 1;
    }
    return count;
}

// Lets the kernel forget every inode and entry it holds unused, as memory pressure does: a
// FUSE disk is then asked again and may give other numbers. False where that can't be done.
bool forgetUnusedInodes() {
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool done = ::write(fd, "2", 1) == 1;
    ::close(fd);
    return done;
}

// What became of the file, for a failed check's message.
std::string why(const TransferGroup::Outcome& outcome) {
    return outcome.source + ": " +
           (outcome.result ? outcome.result.value() : outcome.result.reason().describe());
}

} // namespace

class TestTransferStop : public QObject {
    Q_OBJECT
private slots:
    void forgottenTemporaryIsNotReplaced_data();
    void forgottenTemporaryIsNotReplaced();
    void stopOnASlowCardLeavesTheRestUndone_data();
    void stopOnASlowCardLeavesTheRestUndone();
};

void TestTransferStop::forgottenTemporaryIsNotReplaced_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::newRow("copy") << TransferMode::Copy;
    QTest::newRow("move from another disk") << TransferMode::Move;
}

// fusefat numbers a file by the node the kernel holds for it: once the kernel forgot a closed
// temporary, the same file showed another inode number, and a group's temporaries failed as
// "replaced by another program" (and stayed, since only the file written is removed). Nobody
// touched them: each must get its name, and a moved source go.
void TestTransferStop::forgottenTemporaryIsNotReplaced() {
    QFETCH(TransferMode, mode);
    TestTree tree;
    QVERIFY(tree.isValid());
    BRELK_MAKE_DISK(card, DiskKind::Fat32, tree.path("card"));
    const std::string folder = card->path() + "/dst";
    QVERIFY(testing::makeFolder(folder));
    constexpr int kFiles = 40;
    std::map<std::string, std::string> contents;
    std::vector<TransferGroup::Outcome> outcomes;
    bool forgot = false;
    {
        const Destination to(folder);
        QVERIFY(to.fd.valid());
        TransferGroup group;
        // Before the names, as a group on a slow card waits for them while memory runs short.
        group.setHook([&forgot](TransferStep step, const std::string&) {
            if (step == TransferStep::BeforePlacing && !forgot) {
                forgot = forgetUnusedInodes();
            }
        });
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "src/IMG_" + std::to_string(i) + ".jpg";
            contents[tree.path(name)] = std::string(3000 + i, static_cast<char>('a' + i % 26));
            QVERIFY(tree.file(name, contents[tree.path(name)], 1700000000));
            QVERIFY(group.stage({tree.path(name), to.path, mode}, to.kept));
        }
        QVERIFY(group.syncDestinationsAtEnd());
        outcomes = group.takeFinished();
    }
    if (!forgot) {
        QSKIP("the kernel's inodes can't be dropped here (/proc/sys/vm/drop_caches needs root)");
    }
    QCOMPARE(outcomes.size(), std::size_t(kFiles));
    for (const TransferGroup::Outcome& outcome : outcomes) {
        QVERIFY2(outcome.result.ok(), why(outcome).c_str());
        QCOMPARE(readFile(outcome.result.value()), contents.at(outcome.source));
        QCOMPARE(exists(outcome.source), mode == TransferMode::Copy);
    }
    QCOMPARE(temporariesIn(folder), std::size_t(0));
}

void TestTransferStop::stopOnASlowCardLeavesTheRestUndone_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::newRow("copy") << TransferMode::Copy;
    QTest::newRow("move from another disk") << TransferMode::Move;
}

// A stop asked while a group is under way on fusefat, where each new file in a full folder
// costs tens of milliseconds: the group does not go on writing and naming its files for
// minutes. The files named by an earlier commit stay, whole and counted; the files of the group
// begun come as not done (Cancelled), their sources where they were, no temporary of theirs
// left. (The sort gives a stop two seconds' grace, in which a local disk ends its group.)
void TestTransferStop::stopOnASlowCardLeavesTheRestUndone() {
    QFETCH(TransferMode, mode);
    TestTree tree;
    QVERIFY(tree.isValid());
    BRELK_MAKE_DISK(card, DiskKind::Fat32, tree.path("card"), 128);
    const std::string folder = card->path() + "/dst";
    QVERIFY(testing::makeFolder(folder));
    constexpr int kNamed = 20;
    constexpr int kBegun = 150;
    std::vector<std::string> sources;
    std::map<std::string, std::string> contents;
    for (int i = 0; i < kNamed + kBegun; ++i) {
        const std::string name = "src/IMG_" + std::to_string(i) + ".jpg";
        sources.push_back(tree.path(name));
        contents[sources.back()] = std::to_string(i) + std::string(8000, 'x');
        QVERIFY(tree.file(name, contents[sources.back()], 1700000000));
    }
    std::vector<TransferGroup::Outcome> outcomes;
    {
        const Destination to(folder);
        QVERIFY(to.fd.valid());
        TransferGroup group;
        group.setThreads(TransferGroup::Threads::Always);
        bool stop = false;
        group.setStopAsked([&stop] { return stop; }, std::chrono::milliseconds(0));
        for (int i = 0; i < kNamed + kBegun; ++i) {
            QVERIFY(group.stage({sources[i], to.path, mode}, to.kept));
            if (i + 1 == kNamed) {
                group.commit();
            }
        }
        // As the sort does: the stop is seen between rows, then the group is ended.
        stop = true;
        QVERIFY(group.syncDestinationsAtEnd());
        outcomes = group.takeFinished();
    }
    QCOMPARE(outcomes.size(), sources.size());
    std::size_t done = 0;
    for (const TransferGroup::Outcome& outcome : outcomes) {
        const auto row = std::find(sources.begin(), sources.end(), outcome.source);
        QVERIFY(row != sources.end());
        if (row - sources.begin() < kNamed) {
            QVERIFY2(outcome.result.ok(), why(outcome).c_str());
            QCOMPARE(readFile(outcome.result.value()), contents.at(outcome.source));
            QCOMPARE(exists(outcome.source), mode == TransferMode::Copy);
            ++done;
            continue;
        }
        QVERIFY2(!outcome.result && outcome.result.reason().kind == FailureKind::Cancelled,
                 why(outcome).c_str());
        QCOMPARE(readFile(outcome.source), contents.at(outcome.source));
    }
    QCOMPARE(done, std::size_t(kNamed));
    QCOMPARE(std::size_t(QDir(QString::fromStdString(folder)).entryList(QDir::Files).size()),
             std::size_t(kNamed));
    QCOMPARE(temporariesIn(folder), std::size_t(0));
}

QTEST_GUILESS_MAIN(TestTransferStop)
#include "test_transfer_stop.moc"
