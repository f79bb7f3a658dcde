// SPDX-License-Identifier: GPL-3.0-or-later
// Faults of one transfer that a whole run can't show: a disk that fills in the middle of a file,
// a transfer killed with SIGKILL half-way, and paths longer than the system's limit for one
// call. The same checks as after a whole run: the source whole, nothing partial, nothing
// replaced.
#include "platform/transfer/stale_temporaries.h"
#include "run_harness.h"
#include "tests/support/mounts.h"
#include "text/failure_text.h"

#include <QTest>

#include <filesystem>
#include <sys/resource.h>
#include <thread>

using namespace brelk;
using namespace brelk::faults;

Q_DECLARE_METATYPE(brelk::TransferMode)

namespace {

constexpr std::size_t kMiB = 1 << 20;

// Counts the pieces of a file as the transfer reports them.
struct CountingObserver : TransferObserver {
    int begins = 0;
    int ends = 0;
    std::vector<std::uint64_t> done;
    void begin(const std::string&, std::uint64_t) override { ++begins; }
    bool progress(std::uint64_t doneBytes, std::uint64_t) override {
        done.push_back(doneBytes);
        return true;
    }
    void end() override { ++ends; }
};

// A run of one row, for checkRun: listed, and reported if it failed.
RunRecord oneRow(const std::string& source, const Result<std::string>& result) {
    RunRecord record;
    record.listed = {source};
    if (!result) {
        record.failures << failurePrefix(source) +
                               QString::fromStdString(failureText(result.reason()));
    }
    return record;
}

// The size of the temporary file in a folder, or -1 while there is none.
long long temporarySize(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    long long size = -1;
    while (dir != nullptr && size < 0) {
        const dirent* found = ::readdir(dir);
        if (found == nullptr) {
            break;
        }
        struct stat info {};
        if (std::string(found->d_name).rfind(kTemporaryPrefix, 0) == 0 &&
            ::fstatat(::dirfd(dir), found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            size = static_cast<long long>(info.st_size);
        }
    }
    if (dir != nullptr) {
        ::closedir(dir);
    }
    return size;
}

// How much a transfer in process `pid` has written into `folder`: a named temporary there, or an
// unnamed one (O_TMPFILE) that only the process's open descriptors show.
long long writtenSize(pid_t pid, const std::string& folder) {
    long long size = temporarySize(folder);
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    while (dir != nullptr) {
        const dirent* found = ::readdir(dir);
        if (found == nullptr) {
            break;
        }
        char target[PATH_MAX];
        const std::string link = fds + "/" + found->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        struct stat info {};
        if (length > 0 &&
            std::string(target, static_cast<std::size_t>(length)).rfind(folder + "/#", 0) == 0 &&
            ::stat(link.c_str(), &info) == 0) {
            size = std::max(size, static_cast<long long>(info.st_size));
        }
    }
    if (dir != nullptr) {
        ::closedir(dir);
    }
    return size;
}

// The names of the temporaries in `folder`.
std::vector<std::string> temporariesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dir != nullptr) {
        const dirent* found = ::readdir(dir);
        if (found == nullptr) {
            break;
        }
        if (std::string(found->d_name).rfind(kTemporaryPrefix, 0) == 0) {
            names.emplace_back(found->d_name);
        }
    }
    if (dir != nullptr) {
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

long long fileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

} // namespace

class TestFaultTransfer : public QObject {
    Q_OBJECT

private slots:
    void diskFillsInTheMiddle_data();
    void diskFillsInTheMiddle();
    void killedInTheMiddle_data();
    void killedInTheMiddle();
    void staleTemporariesOfAKilledSortGo();
    void pathsPastTheSystemLimit_data();
    void pathsPastTheSystemLimit();
    void ensureFolderPastTheSystemLimit_data();
    void ensureFolderPastTheSystemLimit();
};

// 1: a 2 MiB file onto 1 MiB: the first piece is written, the next finds the disk full.
void TestFaultTransfer::diskFillsInTheMiddle_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::newRow("copy") << TransferMode::Copy;
    QTest::newRow("move across disks") << TransferMode::Move;
}

void TestFaultTransfer::diskFillsInTheMiddle() {
    QFETCH(TransferMode, mode);
    if (!runningAsRoot()) {
        QSKIP("mounting a small tmpfs needs root (CI runs the suite as root)");
    }
    FaultTree tree;
    QVERIFY(tree.mountTmpfs("dst", "size=1m"));
    const std::string source = tree.folder("src") + "/big.bin";
    QVERIFY(createFile(source, content(2 * kMiB, 1)));
    const Snapshot before = takeSnapshot(tree.root());

    CountingObserver observer;
    const auto result = transferFile(source, tree.path("dst"), mode, &observer);
    QVERIFY(!result);
    QVERIFY2(result.reason().kind == FailureKind::NoSpace, result.reason().describe().c_str());
    // It failed in the middle of the file, not before its first byte.
    QVERIFY(!observer.done.empty());
    QVERIFY(observer.done.front() > 0 && observer.done.back() < 2 * kMiB);
    QCOMPARE(observer.ends, 1);

    Expectation expect;
    expect.mode = mode;
    expect.failing = {{source, "Нет места на диске"}};
    CHECK_RUN(before, takeSnapshot(tree.root()), oneRow(source, result), expect);
    // The space of the partial file was given back: a small file fits again.
    QVERIFY(createFile(tree.path("dst/after.bin"), content(100 * 1024, 2)));
}

// 15: the process dies with SIGKILL half-way through a large file. The source is whole; at
// most the hidden temporary file remains, never a partial file under the final name.
void TestFaultTransfer::killedInTheMiddle_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<int>("killAtMiB"); // the temporary file's size when the kill is sent
    QTest::newRow("move across disks, early") << TransferMode::Move << 1;
    QTest::newRow("move across disks, half-way") << TransferMode::Move << 100;
    QTest::newRow("copy, half-way") << TransferMode::Copy << 100;
}

void TestFaultTransfer::killedInTheMiddle() {
    QFETCH(TransferMode, mode);
    QFETCH(int, killAtMiB);
    FaultTree tree;
    std::string destination;
    // Another disk: a tmpfs of our own, or /dev/shm where mounting is not allowed.
    if (tree.mountTmpfs("dst", "size=512m")) {
        destination = tree.path("dst");
    } else {
        struct stat shm {};
        struct stat tmp {};
        if (::stat("/dev/shm", &shm) != 0 || ::stat("/tmp", &tmp) != 0 ||
            shm.st_dev == tmp.st_dev || ::access("/dev/shm", W_OK) != 0) {
            QSKIP("no second disk: can't mount a tmpfs and /dev/shm is not another writable disk");
        }
        char pattern[] = "/dev/shm/brelk-fault-XXXXXX";
        QVERIFY(::mkdtemp(pattern) != nullptr);
        destination = pattern;
    }
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            if (folder.rfind("/dev/shm/", 0) == 0) {
                removeTree(folder);
            }
        }
    } cleanup{destination};

    const std::size_t size = 200 * kMiB;
    const std::string source = tree.folder("src") + "/big.bin";
    const std::string data = content(size, 3);
    const long long threshold = static_cast<long long>(killAtMiB) * static_cast<long long>(kMiB);
    Snapshot sourceBefore;
    Snapshot destinationBefore;
    bool caught = false;
    // On a busy machine the transfer may end before this loop sees it half-way: then the next
    // try starts afresh, the source made again and the destination emptied.
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        for (const auto& entry : std::filesystem::directory_iterator(destination)) {
            std::filesystem::remove_all(entry.path());
        }
        ::unlink(source.c_str()); // a copy that ended first left it
        QVERIFY(createFile(source, data));
        sourceBefore = takeSnapshot(tree.path("src"));
        destinationBefore = takeSnapshot(destination);
        Child child = startHelper({"transfer", modeName(mode), destination, source}, false);
        QVERIFY(child.pid > 0);
        // At the lowest priority, so that this loop sees it half-way on a busy machine too.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(child.pid), 19);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool killed = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (writtenSize(child.pid, destination) >= threshold) {
                killed = ::kill(child.pid, SIGKILL) == 0;
                break;
            }
            int status = 0;
            if (::waitpid(child.pid, &status, WNOHANG) == child.pid) {
                child.pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (child.pid <= 0) {
            ::close(child.output);
            continue; // it ended first
        }
        bool finished = false;
        int status = 0;
        collectHelper(child, killed ? 30 : 0, finished, status);
        QVERIFY2(killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                 "the transfer was not killed in the middle (it never began)");
        caught = true;
    }
    if (!caught) {
        QFAIL("the transfer ended before it could be killed, five times: make the file larger");
    }

    // The source whole, where it was.
    const Snapshot sourceAfter = takeSnapshot(tree.path("src"));
    QCOMPARE(sourceAfter.size(), sourceBefore.size());
    QVERIFY(sourceAfter.at(source).digest == sourceBefore.at(source).digest);
    QCOMPARE(sourceAfter.at(source).inode, sourceBefore.at(source).inode);
    // At most the temporary file, never the final name.
    const Snapshot destinationAfter = takeSnapshot(destination);
    QVERIFY(destinationAfter.count(destination + "/big.bin") == 0);
    Expectation expect;
    expect.mode = mode;
    expect.notReached = {source};
    expect.temporariesAllowed = 1;
    RunRecord record;
    record.listed = {source};
    CHECK_RUN(destinationBefore, destinationAfter, record, expect);
    const long long left = temporarySize(destination);
    QVERIFY2(left < static_cast<long long>(size), "a temporary file as large as the source");
    QVERIFY(fileSize(source) == static_cast<long long>(size));
}

// 12: sources and destinations whose paths are longer than one system call takes (4,096 bytes).
// 15: on a disk without O_TMPFILE (exFAT) a sort killed before its group's names leaves a
// temporary for each file written. The next sort into that folder removes them; a sort after
// it, while that one still runs, leaves its temporaries alone; once it is killed, they go too.
void TestFaultTransfer::staleTemporariesOfAKilledSortGo() {
    FaultTree tree;
    BRELK_MAKE_DISK(disk, testing::DiskKind::ExFat, tree.path("dst"));
    const std::string destination = disk->path();
    std::vector<std::string> sources;
    for (int i = 0; i < 6; ++i) {
        sources.push_back(tree.folder("src") + "/IMG_" + std::to_string(i) + ".jpg");
        QVERIFY(createFile(sources.back(), content(64 * 1024, static_cast<unsigned>(i))));
    }
    const std::vector<std::string> killedSort = {sources[0], sources[1], sources[2], sources[3]};
    const std::vector<std::string> liveSort = {sources[4], sources[5]};

    // A sort killed once three files are written, and one still running with two.
    std::vector<std::string> arguments = {"group", "kill", "3", destination};
    arguments.insert(arguments.end(), killedSort.begin(), killedSort.end());
    bool finished = false;
    int status = 0;
    collectHelper(startHelper(arguments, false), 60, finished, status);
    QVERIFY2(finished && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
             "the sort did not die at its third file");
    QCOMPARE(temporariesIn(destination).size(), std::size_t{3});

    arguments = {"group", "wait", "2", destination};
    arguments.insert(arguments.end(), liveSort.begin(), liveSort.end());
    Child live = startHelper(arguments, false);
    QVERIFY(live.pid > 0);
    struct Reaper {
        Child& child;
        ~Reaper() {
            if (child.pid > 0) {
                ::kill(child.pid, SIGKILL);
                ::close(child.output);
                ::waitpid(child.pid, nullptr, 0);
            }
        }
    } reaper{live};
    char ready[6] = {};
    pollfd waiting{live.output, POLLIN, 0};
    QVERIFY2(::poll(&waiting, 1, 60000) == 1 && ::read(live.output, ready, 6) == 6,
             "the running sort never wrote its files");
    // The second sort, on its first copy into the folder, removed the dead one's three.
    std::vector<std::string> left = temporariesIn(destination);
    QCOMPARE(left.size(), std::size_t{2});
    for (const std::string& name : left) {
        const std::optional<TemporaryOwner> owner = ownerOfTemporary(name);
        QVERIFY2(owner.has_value(), name.c_str());
        QCOMPARE(owner->pid, live.pid);
    }

    // A third sort while the second runs: the live one's stay, its own file arrives.
    const std::string next = tree.folder("src2") + "/next.jpg";
    QVERIFY(createFile(next, content(1000, 9)));
    const auto placed = transferFile(next, destination, TransferMode::Copy);
    QVERIFY2(placed.ok(), placed.ok() ? "" : placed.reason().describe().c_str());
    QVERIFY(temporariesIn(destination) == left);

    // The live one killed too: the sort after it removes its temporaries as well.
    ::kill(live.pid, SIGKILL);
    ::close(live.output);
    ::waitpid(live.pid, nullptr, 0);
    live.pid = -1;
    const auto again = transferFile(next, destination, TransferMode::Copy);
    QVERIFY(again.ok());
    QVERIFY(temporariesIn(destination).empty());
    // Nothing of the killed sorts got a name; the sources are all there.
    QVERIFY(!exists(destination + "/IMG_0.jpg"));
    QVERIFY(!exists(destination + "/IMG_4.jpg"));
    for (const std::string& source : sources) {
        QVERIFY(exists(source));
    }
}

void TestFaultTransfer::pathsPastTheSystemLimit_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<bool>("deepSource");
    QTest::addColumn<bool>("deepDestination");
    QTest::addColumn<bool>("taken");
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
        const char* name = mode == TransferMode::Copy ? "copy" : "move";
        QTest::addRow("%s: deep source", name) << mode << true << false << false;
        QTest::addRow("%s: deep destination", name) << mode << false << true << false;
        QTest::addRow("%s: both deep", name) << mode << true << true << false;
        QTest::addRow("%s: both deep, name taken", name) << mode << true << true << true;
        QTest::addRow("%s: into its own deep folder", name) << mode << true << false << true;
    }
}

void TestFaultTransfer::pathsPastTheSystemLimit() {
    QFETCH(TransferMode, mode);
    QFETCH(bool, deepSource);
    QFETCH(bool, deepDestination);
    QFETCH(bool, taken);
    const bool ownFolder = deepSource && !deepDestination && taken;
    FaultTree tree;
    const std::string levels = QByteArray(200, 'L').append('/').repeated(22).toStdString();
    const std::string sourceFolder = tree.path("src" + (deepSource ? "/" + levels + "in" : ""));
    std::string destination = tree.path("dst/" + (deepDestination ? levels + "sub" : "sub"));
    if (ownFolder) {
        destination = sourceFolder;
    }
    QVERIFY(makeFolders(sourceFolder));
    QVERIFY(makeFolders(destination));
    const std::string source = sourceFolder + "/photo.jpg";
    QVERIFY(createFile(source, content(5000, 4)));
    if (taken && !ownFolder) {
        QVERIFY(createFile(destination + "/photo.jpg", "taken"));
    }
    QVERIFY(source.size() > 4096 || destination.size() > 4096);
    const Snapshot before = takeSnapshot(tree.root());

    const auto result = transferFile(source, destination, mode);
    QVERIFY2(result.ok(), result.ok() ? "" : result.reason().describe().c_str());
    const std::string expected =
        destination +
        (taken && !(ownFolder && mode == TransferMode::Move) ? "/photo (2).jpg" : "/photo.jpg");
    QCOMPARE(QByteArray::fromStdString(result.value()), QByteArray::fromStdString(expected));
    Expectation expect;
    expect.mode = mode;
    if (ownFolder) {
        expect.staysPut = {source};
    }
    CHECK_RUN(before, takeSnapshot(tree.root()), oneRow(source, result), expect);
}

void TestFaultTransfer::ensureFolderPastTheSystemLimit_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("failure"); // empty: must succeed
    QTest::newRow("all levels new") << ""
                                    << "";
    QTest::newRow("the upper half there") << "half"
                                          << "";
    QTest::newRow("already there") << "all"
                                   << "";
    QTest::newRow("a deep level is a file") << "file"
                                            << "not a folder";
}

void TestFaultTransfer::ensureFolderPastTheSystemLimit() {
    QFETCH(QString, setup);
    QFETCH(QString, failure);
    FaultTree tree;
    const std::string levels = QByteArray(200, 'e').append('/').repeated(11).toStdString();
    const std::string upper = tree.path("dst/" + levels);
    const std::string folder = upper + levels + "last";
    QVERIFY(folder.size() > 4096);
    if (setup == "half") {
        QVERIFY(makeFolders(upper));
    } else if (setup == "all") {
        QVERIFY(makeFolders(folder));
    } else if (setup == "file") {
        QVERIFY(makeFolders(upper));
        QVERIFY(createFile(upper + std::string(200, 'e'), "a file, not a folder"));
    }
    const Snapshot before = takeSnapshot(tree.root());
    const Status made = ensureFolder(folder);
    if (failure.isEmpty()) {
        QVERIFY2(made.ok(), made.ok() ? "" : made.reason().describe().c_str());
        const int fd = openLongFolder(folder);
        QVERIFY(fd >= 0);
        ::close(fd);
    } else {
        QVERIFY(!made.ok());
        // The row names the kind as described; a file found in the way has no errno.
        QVERIFY2(made.reason().describe().rfind(failure.toStdString(), 0) == 0 &&
                     made.reason().error == 0,
                 made.reason().describe().c_str());
        // The file in the way is untouched.
        const Snapshot after = takeSnapshot(tree.root());
        const std::string file = upper + std::string(200, 'e');
        QVERIFY(after.at(file).digest == before.at(file).digest);
    }
}

QTEST_GUILESS_MAIN(TestFaultTransfer)
#include "test_fault_transfer.moc"
