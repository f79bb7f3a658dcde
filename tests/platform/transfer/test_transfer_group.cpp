// SPDX-License-Identifier: GPL-3.0-or-later
// Files transferred in durable groups: names only after the data is on disk, sources only after
// the names.
#include "platform/posix/open_file_limit.h"
#include "platform/posix/open_folder.h"
#include "platform/transfer/file_transfer.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace brelk;
using brelk::testing::exists;
using brelk::testing::readFile;
using brelk::testing::removeTree;
using brelk::testing::writeFile;

namespace {

// The names in a folder that are not hidden, sorted.
QStringList visibleNames(const std::string& folder) {
    QStringList names;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files)) {
        names << name;
    }
    names.sort();
    return names;
}

QStringList hiddenNames(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QStringList() << QStringLiteral(".*"), QDir::Files | QDir::Hidden);
}

// The size of this process's descriptor table, as the kernel reports it.
long descriptorTableSize() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("FDSize:", 0) == 0) {
            return std::stol(line.substr(7));
        }
    }
    return -1;
}

// Takes CAP_DAC_READ_SEARCH from the process (root has it; a user doesn't): without it the
// kernel refuses to link a descriptor by itself (linkat with AT_EMPTY_PATH).
bool dropTheRightToLinkADescriptor() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    data[CAP_TO_INDEX(CAP_DAC_READ_SEARCH)].effective &= ~CAP_TO_MASK(CAP_DAC_READ_SEARCH);
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

class TestTransferGroup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void namesAndRemovalsWaitForTheCommit_data();
    void namesAndRemovalsWaitForTheCommit();
    void changedOrReplacedSourcesStay();
    void sameFileSystemMovesAtOnce();
    void movesWithinADiskAreConfirmedGroupByGroup();
    void destructionWithoutCommitKeepsSources();
    void oneFileListedTwiceIsMovedOnce();
    void namesFollowTheOrderStaged();
    void replacedCopyKeepsItsSource();
    void cancelLeavesNothing();
    void folderRenamedAwayReportsWhereFilesAre();
    void unnamedCopiesArriveWithoutTheRightToLinkADescriptor();
    void descriptorTableIsGrownOnce();
    void metadataRefusedIsTold_data();
    void metadataRefusedIsTold();

private:
    // Stages `name` of the source folder into the destination folder.
    Status stage(TransferGroup& group, const std::string& name, TransferMode mode,
                 TransferObserver* observer = nullptr);

    std::unique_ptr<testing::TestTree> sourceTree_;
    std::unique_ptr<testing::TestTree> destinationTree_;
    std::string source_;
    std::string destination_;
    FileDescriptor destinationFd_;
};

void TestTransferGroup::init() {
    struct stat shm {};
    struct stat tmp {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat("/tmp", &tmp) != 0 || shm.st_dev == tmp.st_dev) {
        QSKIP("/dev/shm and /tmp are one file system here: no move between file systems");
    }
    sourceTree_ = std::make_unique<testing::TestTree>(QStringLiteral("/dev/shm"));
    destinationTree_ = std::make_unique<testing::TestTree>(QStringLiteral("/tmp"));
    source_ = sourceTree_->root();
    destination_ = destinationTree_->root();
    QVERIFY(!source_.empty() && !destination_.empty());
    destinationFd_.reset(openFolder(destination_));
    QVERIFY(destinationFd_.valid());
}

void TestTransferGroup::cleanup() {
    destinationFd_.reset();
    sourceTree_.reset();
    destinationTree_.reset();
}

Status TestTransferGroup::stage(TransferGroup& group, const std::string& name, TransferMode mode,
                                TransferObserver* observer) {
    return group.stage({source_ + "/" + name, destination_, mode, observer}, destinationFd_.get());
}

void TestTransferGroup::namesAndRemovalsWaitForTheCommit_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::newRow("copy") << TransferMode::Copy;
    QTest::newRow("move between disks") << TransferMode::Move;
}

void TestTransferGroup::namesAndRemovalsWaitForTheCommit() {
    QFETCH(TransferMode, mode);
    TransferGroup group;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        QVERIFY(writeFile(source_ + "/" + name, name));
        const Status staged = stage(group, name, mode);
        QVERIFY2(staged.ok(), staged.ok() ? "" : staged.reason().describe().c_str());
    }
    // Before the commit no file has a final name, and every source is still there.
    QVERIFY(visibleNames(destination_).isEmpty());
    QVERIFY(exists(source_ + "/a.jpg") && exists(source_ + "/b.jpg"));
    QVERIFY(!group.due());
    QVERIFY(group.takeFinished().empty());

    QVERIFY(group.syncDestinationsAtEnd());
    const std::vector<TransferGroup::Outcome> finished = group.takeFinished();
    QCOMPARE(finished.size(), std::size_t(2));
    QCOMPARE(finished[0].source, source_ + "/a.jpg");
    QVERIFY2(finished[0].result.ok(),
             finished[0].result.ok() ? "" : finished[0].result.reason().describe().c_str());
    QCOMPARE(finished[0].result.value(), destination_ + "/a.jpg");
    QCOMPARE(readFile(destination_ + "/a.jpg"), std::string("a.jpg"));
    QCOMPARE(readFile(destination_ + "/b.jpg"), std::string("b.jpg"));
    QCOMPARE(exists(source_ + "/a.jpg"), mode == TransferMode::Copy);
    QCOMPARE(exists(source_ + "/b.jpg"), mode == TransferMode::Copy);
    QVERIFY(hiddenNames(destination_).isEmpty());
    QVERIFY(group.empty());
}

void TestTransferGroup::changedOrReplacedSourcesStay() {
    TransferGroup group;
    // The copies are written when staged: on a thread they could be written after the changes
    // below, which would then fail them earlier (their sources stay as well).
    group.setThreads(TransferGroup::Threads::Never);
    const std::vector<std::string> names{"grown", "replaced", "gone", "same-size", "plain"};
    for (const std::string& name : names) {
        QVERIFY(writeFile(source_ + "/" + name, "data"));
        QVERIFY(stage(group, name, TransferMode::Move).ok());
    }
    // Between the copy and the commit: one source is written to, one replaced, one deleted, and
    // one edited in place by a tool that puts its modification time back.
    const int fd = ::open((source_ + "/grown").c_str(), O_WRONLY | O_APPEND);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "more", 4), ssize_t(4));
    ::close(fd);
    QCOMPARE(::unlink((source_ + "/replaced").c_str()), 0);
    QVERIFY(writeFile(source_ + "/replaced", "other"));
    QCOMPARE(::unlink((source_ + "/gone").c_str()), 0);
    struct stat before {};
    QCOMPARE(::stat((source_ + "/same-size").c_str(), &before), 0);
    const int edit = ::open((source_ + "/same-size").c_str(), O_WRONLY);
    QVERIFY(edit >= 0);
    QCOMPARE(::pwrite(edit, "DATA", 4, 0), ssize_t(4));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::futimens(edit, times), 0);
    ::close(edit);

    QVERIFY(group.syncDestinationsAtEnd());
    const std::vector<TransferGroup::Outcome> finished = group.takeFinished();
    QCOMPARE(finished.size(), names.size());
    for (std::size_t i = 0; i + 1 < finished.size(); ++i) {
        QVERIFY2(!finished[i].result.ok(), finished[i].source.c_str());
        QVERIFY2(finished[i].result.reason().step == brelk::FailureStep::RemovingSource,
                 finished[i].result.reason().describe().c_str());
    }
    QVERIFY(finished.back().result.ok());
    QCOMPARE(readFile(source_ + "/grown"), std::string("datamore"));
    QCOMPARE(readFile(source_ + "/replaced"), std::string("other"));
    QCOMPARE(readFile(source_ + "/same-size"), std::string("DATA"));
    QVERIFY(!exists(source_ + "/plain"));
    for (const std::string& name : names) {
        QCOMPARE(readFile(destination_ + "/" + name), std::string("data")); // every copy stays
    }
}

void TestTransferGroup::sameFileSystemMovesAtOnce() {
    QCOMPARE(::mkdir((source_ + "/inner").c_str(), 0755), 0);
    QVERIFY(writeFile(source_ + "/x", "x"));
    const FileDescriptor inner(openFolder(source_ + "/inner"));
    TransferGroup group;
    QVERIFY(
        group.stage({source_ + "/x", source_ + "/inner", TransferMode::Move}, inner.get()).ok());
    QVERIFY(group.empty()); // a rename: nothing to wait for
    QVERIFY(!exists(source_ + "/x"));
    // Done only once a sync after the rename puts it on disk.
    QVERIFY(group.takeFinished().empty());
    QVERIFY(group.syncDestinationsAtEnd());
    const std::vector<TransferGroup::Outcome> finished = group.takeFinished();
    QCOMPARE(finished.size(), std::size_t(1));
    QCOMPARE(finished[0].result.value(), source_ + "/inner/x");
}

// Renames stage nothing, yet each thousand of them is a group: synced and counted then, not all
// kept in memory until the end of a sort of a million files.
void TestTransferGroup::movesWithinADiskAreConfirmedGroupByGroup() {
    QCOMPARE(::mkdir((source_ + "/inner").c_str(), 0755), 0);
    const FileDescriptor inner(openFolder(source_ + "/inner"));
    constexpr int kFiles = 1200;
    TransferGroup group;
    int due = 0;
    std::size_t before = 0; // outcomes out before the end
    for (int i = 0; i < kFiles; ++i) {
        const std::string source = source_ + "/" + std::to_string(i);
        QVERIFY(writeFile(source, "x"));
        QVERIFY(group.stage({source, source_ + "/inner", TransferMode::Move}, inner.get()).ok());
        if (group.due()) {
            ++due;
            group.commitSoon();
        }
        before += group.takeFinished().size();
    }
    QCOMPARE(due, 1);
    QCOMPARE(before, std::size_t(1000));
    QVERIFY(group.syncDestinationsAtEnd());
    QCOMPARE(before + group.takeFinished().size(), std::size_t(kFiles));
}

void TestTransferGroup::destructionWithoutCommitKeepsSources() {
    QVERIFY(writeFile(source_ + "/kept", "k"));
    QVERIFY(writeFile(source_ + "/copied", "c"));
    {
        TransferGroup group;
        QVERIFY(stage(group, "kept", TransferMode::Move).ok());
        QVERIFY(stage(group, "copied", TransferMode::Copy).ok());
    }
    QCOMPARE(readFile(source_ + "/kept"), std::string("k"));
    QCOMPARE(readFile(source_ + "/copied"), std::string("c"));
    QVERIFY(visibleNames(destination_).isEmpty());
    QVERIFY(hiddenNames(destination_).isEmpty());
}

void TestTransferGroup::oneFileListedTwiceIsMovedOnce() {
    QVERIFY(writeFile(source_ + "/twice", "t"));
    TransferGroup group;
    QVERIFY(stage(group, "twice", TransferMode::Move).ok());
    // The same file under another spelling of its folder, while its source still waits.
    const Status again = stage(group, "/twice", TransferMode::Move);
    QVERIFY(!again.ok());
    QVERIFY2(again.reason().kind == brelk::FailureKind::AlreadyMoved,
             again.reason().describe().c_str());
    QVERIFY(group.syncDestinationsAtEnd());
    for (const TransferGroup::Outcome& outcome : group.takeFinished()) {
        QVERIFY(outcome.result.ok());
    }
    QVERIFY(!exists(source_ + "/twice"));
    QCOMPARE(readFile(destination_ + "/twice"), std::string("t"));
    QVERIFY(!exists(destination_ + "/twice (2)"));
}

void TestTransferGroup::namesFollowTheOrderStaged() {
    // Three files of one name reach one folder: two copies from another disk wait for the
    // commit, then a rename within the destination's disk comes last in the list.
    QCOMPARE(::mkdir((source_ + "/one").c_str(), 0755), 0);
    QCOMPARE(::mkdir((source_ + "/two").c_str(), 0755), 0);
    QVERIFY(writeFile(source_ + "/one/same.jpg", "1"));
    QVERIFY(writeFile(source_ + "/two/same.jpg", "2"));
    const std::string local = destination_ + "-local";
    QCOMPARE(::mkdir(local.c_str(), 0755), 0);
    QVERIFY(writeFile(local + "/same.jpg", "3"));
    TransferGroup group;
    QVERIFY(stage(group, "one/same.jpg", TransferMode::Copy).ok());
    QVERIFY(stage(group, "two/same.jpg", TransferMode::Move).ok());
    QVERIFY(
        group.stage({local + "/same.jpg", destination_, TransferMode::Move}, destinationFd_.get())
            .ok());
    group.commit();
    QCOMPARE(readFile(destination_ + "/same.jpg"), std::string("1"));
    QCOMPARE(readFile(destination_ + "/same (2).jpg"), std::string("2"));
    QCOMPARE(readFile(destination_ + "/same (3).jpg"), std::string("3"));
    removeTree(local);
}

void TestTransferGroup::replacedCopyKeepsItsSource() {
    QVERIFY(writeFile(source_ + "/photo.jpg", "mine"));
    TransferGroup group;
    // Someone who may write to the destination puts their own file under the copy's name after
    // it was placed: the source must not go for a copy that is no longer there.
    group.setHook([&](TransferStep step, const std::string&) {
        if (step == TransferStep::BeforeRemovingSource) {
            QCOMPARE(::unlink((destination_ + "/photo.jpg").c_str()), 0);
            QVERIFY(writeFile(destination_ + "/photo.jpg", "theirs"));
        }
    });
    QVERIFY(stage(group, "photo.jpg", TransferMode::Move).ok());
    QVERIFY(group.syncDestinationsAtEnd());
    const std::vector<TransferGroup::Outcome> finished = group.takeFinished();
    QCOMPARE(finished.size(), std::size_t(1));
    QVERIFY(!finished[0].result.ok());
    QCOMPARE(readFile(source_ + "/photo.jpg"), std::string("mine"));
}

class CancellingObserver : public TransferObserver {
public:
    void begin(const std::string&, std::uint64_t) override {}
    bool progress(std::uint64_t, std::uint64_t) override { return false; }
    void end() override {}
};

// A user's process may not link a descriptor itself: the unnamed temporaries then get their
// names through /proc, from the first file on and for every file after it.
void TestTransferGroup::unnamedCopiesArriveWithoutTheRightToLinkADescriptor() {
    const std::vector<std::string> names{"a.jpg", "b.jpg", "c.jpg"};
    for (const std::string& name : names) {
        QVERIFY(writeFile(source_ + "/" + name, "data of " + name));
    }
    // In a child process, which alone loses the right.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (!dropTheRightToLinkADescriptor()) {
            ::_exit(2);
        }
        TransferGroup group;
        group.setThreads(TransferGroup::Threads::Never);
        for (const std::string& name : names) {
            if (!stage(group, name, TransferMode::Copy).ok()) {
                ::_exit(3);
            }
        }
        QVERIFY(group.syncDestinationsAtEnd());
        const std::vector<TransferGroup::Outcome> finished = group.takeFinished();
        for (std::size_t i = 0; i < finished.size(); ++i) {
            if (!finished[i].result.ok() ||
                finished[i].result.value() != destination_ + "/" + names[i]) {
                ::_exit(4);
            }
        }
        ::_exit(finished.size() == names.size() ? 0 : 5);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    for (const std::string& name : names) {
        QCOMPARE(readFile(destination_ + "/" + name), "data of " + name);
    }
    QVERIFY(hiddenNames(destination_).isEmpty());
}

void TestTransferGroup::descriptorTableIsGrownOnce() {
    // A group holds its temporaries open while its threads run; a table grown then waits for
    // every CPU each time it doubles. The group grows it at once, before any file.
    struct rlimit limit {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const TransferGroup group;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const long expected = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, kReservedDescriptors));
    QVERIFY2(
        descriptorTableSize() >= expected,
        qPrintable(
            QStringLiteral("FDSize %1, expected %2").arg(descriptorTableSize()).arg(expected)));
}

void TestTransferGroup::cancelLeavesNothing() {
    QVERIFY(writeFile(source_ + "/big", std::string(1 << 20, 'b')));
    TransferGroup group;
    CancellingObserver cancel;
    for (TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
        const Status staged = stage(group, "big", mode, &cancel);
        QVERIFY(!staged.ok());
        QCOMPARE(staged.reason().kind, brelk::FailureKind::Cancelled);
    }
    group.commit();
    QVERIFY(group.takeFinished().empty());
    QCOMPARE(readFile(source_ + "/big").size(), std::size_t(1) << 20);
    QVERIFY(visibleNames(destination_).isEmpty());
    QVERIFY(hiddenNames(destination_).isEmpty());
}

// The folder is renamed away while its files wait for their names: they get them there, and
// the outcomes say so, not the old path.
void TestTransferGroup::folderRenamedAwayReportsWhereFilesAre() {
    const std::string day = destination_ + "/05";
    QVERIFY(testing::makeFolder(day));
    const FileDescriptor dayFd(openFolder(day));
    QVERIFY(dayFd.valid());
    TransferGroup group;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        QVERIFY(writeFile(source_ + "/" + name, name));
        QVERIFY(group.stage({source_ + "/" + name, day, TransferMode::Move}, dayFd.get()).ok());
        if (name[0] == 'a') {
            QCOMPARE(::rename(day.c_str(), (destination_ + "/05-old").c_str()), 0);
        }
    }
    QVERIFY(group.syncDestinationsAtEnd());
    const std::vector<TransferGroup::Outcome> finished = group.takeFinished();
    QCOMPARE(finished.size(), std::size_t(2));
    for (const TransferGroup::Outcome& outcome : finished) {
        QVERIFY2(outcome.result.ok(),
                 outcome.result.ok() ? "" : outcome.result.reason().describe().c_str());
        const std::string name = outcome.source.substr(source_.size() + 1);
        QCOMPARE(outcome.result.value(), destination_ + "/05-old/" + name);
        QCOMPARE(readFile(outcome.result.value()), name);
        QVERIFY(!exists(outcome.source));
    }
}

void TestTransferGroup::metadataRefusedIsTold_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<bool>("attribute"); // the source has a user.* attribute
    QTest::addColumn<int>("lost");       // MetadataLoss::Part bits
    QTest::newRow("move with an attribute")
        << TransferMode::Move << true << int{MetadataLoss::Attributes};
    QTest::newRow("move without one") << TransferMode::Move << false << 0;
    // A copy keeps no attributes, as cp's: none to lose.
    QTest::newRow("copy with an attribute") << TransferMode::Copy << true << 0;
}

// A ramfs holds no extended attribute: a file moved there whole loses its own, and its outcome
// says so (the sort's note), with the reason; it is moved all the same.
void TestTransferGroup::metadataRefusedIsTold() {
    QFETCH(TransferMode, mode);
    QFETCH(bool, attribute);
    QFETCH(int, lost);
    BRELK_MAKE_DISK(disk, testing::DiskKind::Ramfs, destination_ + "/ramfs");
    QVERIFY(writeFile(source_ + "/a.jpg", "photo"));
    if (attribute) {
        QCOMPARE(::setxattr((source_ + "/a.jpg").c_str(), "user.note", "kept", 4, 0), 0);
    }
    const FileDescriptor folder(openFolder(disk->path()));
    QVERIFY(folder.valid());
    TransferGroup group;
    group.setThreads(TransferGroup::Threads::Never);
    const Status staged = group.stage({source_ + "/a.jpg", disk->path(), mode}, folder.get());
    QVERIFY2(staged.ok(), staged.ok() ? "" : staged.reason().describe().c_str());
    QVERIFY(group.syncDestinationsAtEnd());
    const std::vector<TransferGroup::Outcome> finished = group.takeFinished();
    QCOMPARE(finished.size(), std::size_t(1));
    QVERIFY(finished[0].result.ok());
    QCOMPARE(readFile(disk->path() + "/a.jpg"), std::string("photo"));
    QCOMPARE(exists(source_ + "/a.jpg"), mode == TransferMode::Copy);
    QCOMPARE(int{finished[0].metadataLoss.parts}, lost);
    QCOMPARE(finished[0].metadataLoss.error, lost != 0 ? EOPNOTSUPP : 0);
}

QTEST_GUILESS_MAIN(TestTransferGroup)
#include "test_transfer_group.moc"
