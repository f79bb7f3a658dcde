// SPDX-License-Identifier: GPL-3.0-or-later
// The read-ahead search against the plain one over real trees: the same rows, dates and calls to
// the window, run to the end and stopped at every stop check, with few and many threads and with
// tight caps.
#include "core/folder_scan.h"
#include "platform/search/posix_directory_search.h"
#include "platform/search/prefetching_directory_search.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brelk;

namespace {

using brelk::testing::createFile;
using brelk::testing::DiskKind;
using brelk::testing::makeFolder;
using brelk::testing::makeLink;
using Limits = PrefetchingDirectorySearch::Limits;
using Lines = std::vector<std::string>;

// Writes down every call the scan makes to the window; asked to stop from the `stopAt`-th stop
// check on (0: never), as the window's flag stays set once raised.
class RecordingHost : public ScanHost {
public:
    explicit RecordingHost(int stopAt = 0) : stopAt_(stopAt) {}
    void serviceEvents() override { calls.push_back("service"); }
    bool stopRequested() const override {
        ++stopChecks;
        calls.push_back("stop?");
        return stopAt_ > 0 && stopChecks >= stopAt_;
    }
    bool appendMode() const override {
        calls.push_back("append?");
        return false;
    }
    void showCounter(int row) override { calls.push_back("counter " + std::to_string(row)); }

    mutable Lines calls;
    mutable int stopChecks = 0;

private:
    int stopAt_;
};

// The plain search, counting the folders it opened and the files it looked up.
class CountingPlainSearch : public DirectorySearch {
public:
    class CountingListing : public DirectoryListing {
    public:
        CountingListing(std::unique_ptr<DirectoryListing> inner, long& inspected)
            : inner_(std::move(inner)), inspected_(inspected) {}
        bool next(DirEntry& entry) override { return inner_->next(entry); }
        int error() const override { return inner_->error(); }
        FileFacts inspect(const DirEntry& entry) override {
            ++inspected_;
            return inner_->inspect(entry);
        }

    private:
        std::unique_ptr<DirectoryListing> inner_;
        long& inspected_;
    };

    OpenedListing open(const std::string& path) override { return counted(inner_.open(path)); }
    OpenedListing openSubfolder(const std::string& path, std::size_t parentLength) override {
        return counted(inner_.openSubfolder(path, parentLength));
    }
    void endWalk() override { inner_.endWalk(); }
    std::string currentDirectory() override { return inner_.currentDirectory(); }

    long opened = 0;
    long inspected = 0;

private:
    OpenedListing counted(OpenedListing listing) {
        if (!listing) {
            return listing;
        }
        ++opened;
        return OpenedListing::success(
            std::make_unique<CountingListing>(std::move(listing.value()), inspected));
    }

    PosixDirectorySearch inner_;
};

struct Outcome {
    Lines rows; // every cell of every row
    Lines calls;
    int stopChecks = 0;
};

Outcome scan(DirectorySearch& search, const std::string& root, const std::string& pattern,
             int stopAt = 0) {
    RecordingHost host(stopAt);
    ResultsList list;
    DateSettings dates;
    dates.shortDatePattern = "yyyy-MM-dd";
    FolderScan(search, host, list, dates).SearchFiles(root, pattern);
    Outcome outcome;
    for (int row = 0; row < list.rowCount(); ++row) {
        for (const auto column : {ResultsList::Number, ResultsList::Path, ResultsList::Created,
                                  ResultsList::Modified, ResultsList::Extension}) {
            outcome.rows.push_back(list.cell(column, row));
        }
    }
    outcome.calls = std::move(host.calls);
    outcome.stopChecks = host.stopChecks;
    return outcome;
}

// Shows where two outcomes first part, for a failure message.
std::string firstDifference(const Lines& expected, const Lines& actual) {
    const auto [a, b] =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const auto at = static_cast<std::size_t>(a - expected.begin());
    return "at " + std::to_string(at) + ": expected \"" + (a == expected.end() ? "<end>" : *a) +
           "\", got \"" + (b == actual.end() ? "<end>" : *b) + "\"";
}

#define COMPARE_LINES(actual, expected)                                                            \
    QVERIFY2((actual) == (expected), firstDifference((expected), (actual)).c_str())

int countEntries(const char* folder) {
    DIR* dir = ::opendir(folder);
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (::readdir(dir) != nullptr) {
        ++count;
    }
    ::closedir(dir);
    return count;
}

int openDescriptors() {
    return countEntries("/proc/self/fd");
}

int threadsRunning() {
    return countEntries("/proc/self/task");
}

Limits limitsOf(int threads, int openFolders, int entriesAhead, int windowFolders) {
    Limits limits;
    limits.threads = threads;
    limits.startThreads = threads;
    limits.openFolders = static_cast<std::size_t>(openFolders);
    limits.entriesAhead = static_cast<std::size_t>(entriesAhead);
    limits.windowFolders = static_cast<std::size_t>(windowFolders);
    return limits;
}

// The ways the read-ahead is run: every thread count and cap the walk must not notice.
void addLimitRows() {
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("openFolders");
    QTest::addColumn<int>("entriesAhead");
    QTest::addColumn<int>("windowFolders");
    QTest::newRow("1 thread") << 1 << 256 << 65536 << 256;
    QTest::newRow("4 threads") << 4 << 256 << 65536 << 256;
    QTest::newRow("32 threads") << 32 << 256 << 65536 << 256;
    QTest::newRow("2 descriptors") << 32 << 2 << 65536 << 256;
    QTest::newRow("50 entries ahead, 2 folders") << 4 << 256 << 50 << 2;
}

#define FETCH_LIMITS()                                                                             \
    QFETCH(int, threads);                                                                          \
    QFETCH(int, openFolders);                                                                      \
    QFETCH(int, entriesAhead);                                                                     \
    QFETCH(int, windowFolders);                                                                    \
    const Limits limits = limitsOf(threads, openFolders, entriesAhead, windowFolders)

// A chain of `depth` folders named `name` below `top`, each made relative to its parent (the
// path soon passes PATH_MAX), with f.txt in every `every`-th level. Returns the deepest path.
std::string makeChain(const std::string& top, int depth, const std::string& name, int every) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = top;
    for (int level = 0; fd >= 0; ++level) {
        if (level % every == 0) {
            ::close(::openat(fd, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        }
        if (level == depth) {
            break;
        }
        const int next = ::mkdirat(fd, name.c_str(), 0755) == 0
                             ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
        path += "/" + name;
    }
    ::close(fd);
    return path;
}

} // namespace

class TestPrefetchingDirectorySearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameAsThePlainSearch_data() { addLimitRows(); }
    void sameAsThePlainSearch();
    void stoppedAtEveryStopCheck_data() { addLimitRows(); }
    void stoppedAtEveryStopCheck();
    void unreadableFolderAsNobody();
    void nothingLeftBehind();
    void deepChainAndLongPaths_data() { addLimitRows(); }
    void deepChainAndLongPaths();
    void listingAfterItsWalkEnded();

private:
    QTemporaryDir dir_;
    std::string root_;
    std::string tree_;
};

// QDir can't remove names that are no UTF-8, nor paths past PATH_MAX; rm can.
void TestPrefetchingDirectorySearch::cleanupTestCase() {
    QCOMPARE(QProcess::execute("rm", {"-rf", dir_.path()}), 0);
}

// Links to files and folders, a loop, dangling links, a FIFO, hidden files and folders, names
// that are no UTF-8, a folder of a few hundred entries, an empty folder and one that only root
// may read; files of several dates.
void TestPrefetchingDirectorySearch::initTestCase() {
    QVERIFY(dir_.isValid());
    root_ = testing::bytes(dir_.path());
    QCOMPARE(::chmod(root_.c_str(), 0755), 0); // for the run as "nobody"
    const std::string t = root_ + "/tree";
    tree_ = t;
    QVERIFY(makeFolder(t));
    QVERIFY(createFile(t + "/a.jpg", {}, 1154385000)); // summer 2006
    QVERIFY(createFile(t + "/b.JPG", {}, 1700000000));
    QVERIFY(createFile(t + "/.hidden.jpg", {}, 1000000000));
    QVERIFY(createFile(t + "/noext", {}, 1500000000));
    QVERIFY(createFile(t + "/\xf4\xee\xf2\xee.jpg", {}, 1600000000)); // "фото.jpg" in CP1251
    QCOMPARE(::mkfifo((t + "/fifo").c_str(), 0644), 0);
    QVERIFY(makeLink("a.jpg", t + "/alias.jpg"));
    QVERIFY(makeLink("missing.jpg", t + "/dangling.jpg"));
    QVERIFY(makeLink("sub", t + "/to-sub"));
    QVERIFY(makeLink(".", t + "/loop"));
    QVERIFY(makeFolder(t + "/.git"));
    QVERIFY(createFile(t + "/.git/config", {}, 1200000000));
    QVERIFY(makeFolder(t + "/sub"));
    QVERIFY(createFile(t + "/sub/c.jpg", {}, 1300000000));
    QVERIFY(makeLink("..", t + "/sub/up"));
    QVERIFY(makeFolder(t + "/sub/deeper"));
    QVERIFY(createFile(t + "/sub/deeper/d.jpg", {}, 1400000000));
    QVERIFY(makeFolder(t + "/\xef\xe0\xef\xea\xe0")); // "папка" in CP1251
    QVERIFY(createFile(t + "/\xef\xe0\xef\xea\xe0/x.jpg", {}, 1100000000));
    QVERIFY(makeFolder(t + "/empty"));
    QVERIFY(makeFolder(t + "/many"));
    for (int i = 0; i < 300; ++i) {
        QVERIFY(createFile(t + "/many/f" + std::to_string(i) + (i % 3 == 0 ? ".jpg" : ".txt"), {},
                           1000000000 + i * 86400));
    }
    for (const char* inner : {"/many/s1", "/many/s2", "/many/s2/s3"}) {
        QVERIFY(makeFolder(t + inner));
        QVERIFY(createFile(t + inner + "/in.jpg", {}, 1650000000));
    }
    QVERIFY(makeFolder(t + "/locked"));
    QVERIFY(createFile(t + "/locked/secret.jpg", {}, 1660000000));
    QVERIFY(makeFolder(t + "/locked/inside"));
    QCOMPARE(::chmod((t + "/locked").c_str(), 0700), 0);
}

// Identical rows, dates and calls, and the work done by the read-ahead: every folder the plain
// search opened listed by the workers, every file it looked up looked up by them.
void TestPrefetchingDirectorySearch::sameAsThePlainSearch() {
    FETCH_LIMITS();
    for (const std::string pattern : {"*.*", "*.jpg", "f1*"}) {
        CountingPlainSearch plain;
        const Outcome expected = scan(plain, tree_, pattern);
        PrefetchingDirectorySearch search(limits);
        const Outcome actual = scan(search, tree_, pattern);
        COMPARE_LINES(actual.rows, expected.rows);
        COMPARE_LINES(actual.calls, expected.calls);
        const auto counts = search.counts();
        QCOMPARE(counts.foldersListed, plain.opened);
        QCOMPARE(counts.filesLookedUp, plain.inspected);
        QCOMPARE(counts.threadsStarted, static_cast<std::size_t>(threads));
        QVERIFY2(counts.mostOpenFolders <= limits.openFolders + 1,
                 qPrintable(QString::number(counts.mostOpenFolders)));
    }
}

// Stopped at each stop check in turn: the rows and calls up to the stop, the same.
void TestPrefetchingDirectorySearch::stoppedAtEveryStopCheck() {
    FETCH_LIMITS();
    PosixDirectorySearch plain;
    const int checks = scan(plain, tree_, "*.*").stopChecks;
    QVERIFY(checks > 300);
    PrefetchingDirectorySearch search(limits);
    for (int stopAt = 1; stopAt <= checks; ++stopAt) {
        const Outcome expected = scan(plain, tree_, "*.*", stopAt);
        const Outcome actual = scan(search, tree_, "*.*", stopAt);
        QCOMPARE(expected.stopChecks, stopAt);
        COMPARE_LINES(actual.rows, expected.rows);
        COMPARE_LINES(actual.calls, expected.calls);
    }
}

// Root reads every folder, so the search runs in a child that became "nobody", to whom
// "locked" can't be read: both searches leave it out alike.
void TestPrefetchingDirectorySearch::unreadableFolderAsNobody() {
    const std::vector<Limits> allLimits = {limitsOf(1, 256, 65536, 256),
                                           limitsOf(32, 2, 65536, 256)};
    const auto compareAll = [&]() -> int {
        PosixDirectorySearch plain;
        const Outcome expected = scan(plain, tree_, "*");
        const std::string secret = tree_ + "/locked/secret.jpg";
        if (std::find(expected.rows.begin(), expected.rows.end(), secret) != expected.rows.end()) {
            return 3; // the folder could be read after all
        }
        for (const Limits& limits : allLimits) {
            PrefetchingDirectorySearch search(limits);
            const Outcome actual = scan(search, tree_, "*");
            if (actual.rows != expected.rows || actual.calls != expected.calls) {
                return 1;
            }
        }
        return 0;
    };
    if (::geteuid() != 0) {
        QCOMPARE(compareAll(), 0);
        return;
    }
#if defined(__SANITIZE_THREAD__)
    // The test runs two threads already (its own and QTest's watchdog): ThreadSanitizer can't
    // follow a child forked from them that starts threads of its own. The other builds run it.
    QSKIP("ThreadSanitizer can't follow threads started in a forked child");
#endif
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0) {
            ::_exit(2);
        }
        ::_exit(compareAll());
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QVERIFY2(WEXITSTATUS(status) != 2, "the child could not become \"nobody\"");
    QVERIFY2(WEXITSTATUS(status) != 3, "\"nobody\" could read the locked folder");
    QVERIFY2(WEXITSTATUS(status) == 0, "the searches differ");
}

// A walk stopped midway, and a search destroyed during a walk, keep no descriptor and no thread.
void TestPrefetchingDirectorySearch::nothingLeftBehind() {
    const int descriptors = openDescriptors();
    const int threads = threadsRunning();

    class SamplingHost : public RecordingHost {
    public:
        using RecordingHost::RecordingHost;
        void serviceEvents() override { mostThreads = std::max(mostThreads, threadsRunning()); }
        int mostThreads = 0;
    };
    PrefetchingDirectorySearch search(limitsOf(32, 256, 65536, 256));
    SamplingHost host(100);
    ResultsList list;
    DateSettings dates;
    FolderScan(search, host, list, dates).SearchFiles(tree_, "*");
    QCOMPARE(host.stopChecks, 100);
    QCOMPARE(host.mostThreads, threads + 32); // the walk did run on its threads
    QCOMPARE(openDescriptors(), descriptors);
    QCOMPARE(threadsRunning(), threads);

    {
        PrefetchingDirectorySearch dying(limitsOf(32, 256, 65536, 256));
        OpenedListing opened = dying.open(tree_ + "/");
        QVERIFY(opened);
        std::unique_ptr<DirectoryListing> listing = std::move(opened.value());
        DirEntry entry;
        QVERIFY(listing->next(entry));
        listing.reset();
        QVERIFY(threadsRunning() > threads);
    }
    QCOMPARE(openDescriptors(), descriptors);
    QCOMPARE(threadsRunning(), threads);
}

// A chain of ten thousand folders, one whose path passes PATH_MAX, and a comb whose side
// folders wait while the walk is deep below them (with two descriptors, opened by path again).
void TestPrefetchingDirectorySearch::deepChainAndLongPaths() {
    FETCH_LIMITS();
    const std::string top = root_ + "/deep-" + QTest::currentDataTag();
    BRELK_MAKE_DISK(tmpfs, DiskKind::Tmpfs, top, 256);
    QVERIFY(makeFolder(top + "/chain"));
    makeChain(top + "/chain", 10000, "d", 1000);
    QVERIFY(makeFolder(top + "/long"));
    QVERIFY(makeChain(top + "/long", 25, std::string(200, 'l'), 25).size() > 4096);
    // At every level of a chain of "c", side folders made before and after it, so that one of
    // them is listed after "c" whichever order the listing gives.
    QVERIFY(makeFolder(top + "/comb"));
    int fd = ::open((top + "/comb").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < 100 && fd >= 0; ++level) {
        for (const char* name : {"before", "c", "after"}) {
            QCOMPARE(::mkdirat(fd, name, 0755), 0);
        }
        ::close(::openat(fd, "before/s.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ::close(::openat(fd, "after/s.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        const int next = ::openat(fd, "c", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    QVERIFY(fd >= 0);
    ::close(fd);

    for (const char* part : {"/chain", "/long", "/comb"}) {
        CountingPlainSearch plain;
        const Outcome expected = scan(plain, top + part, "*.txt");
        QVERIFY(expected.rows.size() > 5 * 2);
        PrefetchingDirectorySearch search(limits);
        const Outcome actual = scan(search, top + part, "*.txt");
        COMPARE_LINES(actual.rows, expected.rows);
        COMPARE_LINES(actual.calls, expected.calls);
        QCOMPARE(search.counts().foldersListed, plain.opened);
        if (limits.openFolders == 2 && std::string(part) == "/comb") {
            QVERIFY(search.counts().openedByPath > 0); // the side folders waited closed
        }
        QVERIFY2(search.counts().mostOpenFolders <= limits.openFolders + 1,
                 qPrintable(QString::number(search.counts().mostOpenFolders)));
    }
}

// A listing kept past the end of its walk ends there instead of waiting for workers that are
// gone.
void TestPrefetchingDirectorySearch::listingAfterItsWalkEnded() {
    PrefetchingDirectorySearch search(limitsOf(4, 256, 65536, 256));
    OpenedListing opened = search.open(tree_ + "/many/");
    QVERIFY(opened);
    std::unique_ptr<DirectoryListing> listing = std::move(opened.value());
    DirEntry entry;
    QVERIFY(listing->next(entry));
    search.endWalk();
    int more = 0;
    while (listing->next(entry)) {
        ++more;
    }
    QVERIFY2(more <= 304, qPrintable(QString::number(more))); // what was read ahead, at most
}

QTEST_GUILESS_MAIN(TestPrefetchingDirectorySearch)
#include "test_prefetching_directory_search.moc"
