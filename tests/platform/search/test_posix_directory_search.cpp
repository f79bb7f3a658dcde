// SPDX-License-Identifier: GPL-3.0-or-later
// The scan over a real folder tree made in a temporary folder.
#include "core/folder_scan.h"
#include "platform/dates/file_times.h"
#include "platform/search/posix_directory_search.h"
#include "tests/support/files.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace brelk;
using brelk::testing::createFile;
using brelk::testing::makeFolder;
using brelk::testing::setMtime;

namespace {

class QuietHost : public ScanHost {
public:
    void serviceEvents() override {}
    bool stopRequested() const override { return false; }
    bool appendMode() const override { return false; }
    void showCounter(int) override {}
};

std::vector<std::string> scan(const std::string& root, const std::string& pattern,
                              ResultsList* out = nullptr) {
    PosixDirectorySearch search;
    QuietHost host;
    ResultsList local;
    ResultsList& list = out ? *out : local;
    DateSettings dates;
    dates.shortDatePattern = "yyyy-MM-dd";
    FolderScan(search, host, list, dates).SearchFiles(root, pattern);
    std::vector<std::string> paths;
    for (int row = 1; row < list.rowCount() - 1; ++row) {
        paths.push_back(list.cell(ResultsList::Path, row));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

using Paths = std::vector<std::string>;

// A tmpfs mounted for one test (it takes file times of any year), unmounted at the end.
class Tmpfs {
public:
    explicit Tmpfs(const std::string& path) : path_(path) {
        mounted_ = ::mkdir(path.c_str(), 0755) == 0 &&
                   ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=256m") == 0;
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    ~Tmpfs() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

int openDescriptors() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    while (::readdir(dir) != nullptr) {
        ++count;
    }
    ::closedir(dir);
    return count;
}

// Counts the descriptors this process holds at each servicing (each folder entered).
class CountingHost : public QuietHost {
public:
    int mostDescriptors = 0;
    int servicings = 0;
    void serviceEvents() override {
        ++servicings;
        mostDescriptors = std::max(mostDescriptors, openDescriptors());
    }
};

// Makes (or goes down) `depth` nested folders named `name` below `top`, relative to each level's
// parent (the path soon passes PATH_MAX); `atLevel` adds entries to a level (0 is `top`) through
// its descriptor. Returns the path of the deepest folder.
std::string makeChain(const std::string& top, int depth, const std::string& name,
                      const std::function<void(int level, int fd)>& atLevel) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = top;
    for (int level = 0; fd >= 0; ++level) {
        atLevel(level, fd);
        if (level == depth) {
            break;
        }
        const int next = ::mkdirat(fd, name.c_str(), 0755) == 0 || errno == EEXIST
                             ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
        path += "/" + name;
    }
    ::close(fd);
    return path;
}

bool touchAt(int folderFd, const char* name) {
    const int fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ::close(fd);
    return fd >= 0;
}

// A chain of `depth` folders "c" below `top`; every level above the bottom has a side folder
// "before" made before its "c" and one "after" made after it, each holding x.txt (added to
// `sides`).
void makeComb(const std::string& top, int depth, Paths& sides) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const auto sideFolder = [&](const std::string& path, const char* name) {
        QCOMPARE(::mkdirat(fd, name, 0755), 0);
        const int side = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(side >= 0);
        QVERIFY(touchAt(side, "x.txt"));
        ::close(side);
        sides.push_back(path + "/" + name + "/x.txt");
    };
    std::string path = top;
    for (int level = 0; level < depth; ++level) {
        sideFolder(path, "before");
        QCOMPARE(::mkdirat(fd, "c", 0755), 0);
        sideFolder(path, "after");
        const int next = ::openat(fd, "c", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        QVERIFY(fd >= 0);
        path += "/c";
    }
    ::close(fd);
}

} // namespace

class TestPosixDirectorySearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void hiddenFilesListedHiddenFoldersNot();
    void linksToFoldersNeverEntered();
    void linkToFileListedWithTargetTimes();
    void specialFilesNeverListed();
    void unreadableFolderContributesNothing();
    void nonUtf8NamesKeepTheirBytes();
    void cyrillicPatternIgnoresCase();
    void exactNamePattern();
    void pathLongerThanTheSystemLimit();
    void creationTimeFallsBackToLastWrite_data();
    void creationTimeFallsBackToLastWrite();
    void chainOfTenThousandFolders();
    void comeBackUpPastTheOpenLevels();
    void aFolderAboveMovedDuringTheWalk();
    void listingReadOnAfterTheWalkMoves();
    void timesBeyondTheYearsOfADateText_data();
    void timesBeyondTheYearsOfADateText();
    void timesAcrossTheClockChanges_data();
    void timesAcrossTheClockChanges();

private:
    QTemporaryDir dir_;
    std::string root_;
};

// QDir can't remove names that are no UTF-8, nor paths past PATH_MAX; rm can.
void TestPosixDirectorySearch::cleanupTestCase() {
    QCOMPARE(QProcess::execute("rm", {"-rf", dir_.path()}), 0);
}

void TestPosixDirectorySearch::initTestCase() {
    QVERIFY(dir_.isValid());
    root_ = testing::bytes(dir_.path());
}

void TestPosixDirectorySearch::hiddenFilesListedHiddenFoldersNot() {
    const std::string top = root_ + "/hidden";
    QVERIFY(makeFolder(top));
    QVERIFY(createFile(top + "/.profile", "x"));
    QVERIFY(makeFolder(top + "/.git"));
    QVERIFY(createFile(top + "/.git/config", "x"));
    QVERIFY(makeFolder(top + "/visible"));
    QVERIFY(createFile(top + "/visible/.x", "x"));
    QCOMPARE(scan(top, "*.*"), (Paths{top + "/.profile", top + "/visible/.x"}));
}

void TestPosixDirectorySearch::linksToFoldersNeverEntered() {
    const std::string top = root_ + "/loops";
    QVERIFY(makeFolder(top));
    QVERIFY(makeFolder(top + "/a"));
    QVERIFY(makeFolder(top + "/b"));
    QVERIFY(createFile(top + "/a/one.txt", "x"));
    QVERIFY(createFile(top + "/b/two.txt", "x"));
    QCOMPARE(::symlink(".", (top + "/loop").c_str()), 0);
    QCOMPARE(::symlink("../b", (top + "/a/to-b").c_str()), 0);
    QCOMPARE(::symlink("../a", (top + "/b/to-a").c_str()), 0);
    QCOMPARE(scan(top, "*"), (Paths{top + "/a/one.txt", top + "/b/two.txt"}));
}

void TestPosixDirectorySearch::linkToFileListedWithTargetTimes() {
    const std::string top = root_ + "/filelink";
    QVERIFY(makeFolder(top));
    QVERIFY(createFile(top + "/target.jpg", "x"));
    QVERIFY(setMtime(top + "/target.jpg", 1154385000)); // summer 2006
    QCOMPARE(::symlink("target.jpg", (top + "/alias.jpg").c_str()), 0);
    QCOMPARE(::symlink("missing.jpg", (top + "/dangling.jpg").c_str()), 0);
    ResultsList list;
    QCOMPARE(scan(top, "*.jpg", &list), (Paths{top + "/alias.jpg", top + "/target.jpg"}));
    for (int row = 1; row <= 2; ++row) {
        QCOMPARE(list.cell(ResultsList::Modified, row), std::string("2006-08-01"));
    }
}

void TestPosixDirectorySearch::specialFilesNeverListed() {
    const std::string top = root_ + "/special";
    QVERIFY(makeFolder(top));
    QVERIFY(createFile(top + "/plain", "x"));
    QCOMPARE(::mkfifo((top + "/fifo").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = top + "/sock";
    if (socketPath.size() < sizeof(address.sun_path)) {
        std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
        QCOMPARE(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ::close(sock);
    QCOMPARE(::symlink("/dev/null", (top + "/device-link").c_str()), 0);
    QCOMPARE(scan(top, "*"), (Paths{top + "/plain"}));
}

void TestPosixDirectorySearch::unreadableFolderContributesNothing() {
    const std::string top = root_ + "/unreadable";
    QVERIFY(makeFolder(top));
    QVERIFY(createFile(top + "/a.txt", "x"));
    // A folder that vanished between listing and entering, the same as one that can't be read.
    QCOMPARE(scan(top + "/no-such-folder", "*"), Paths{});
    QCOMPARE(scan(top, "*"), (Paths{top + "/a.txt"}));
}

void TestPosixDirectorySearch::nonUtf8NamesKeepTheirBytes() {
    const std::string top = root_ + "/cp1251";
    QVERIFY(makeFolder(top));
    const std::string name = "\xf4\xee\xf2\xee.jpg"; // "фото.jpg" in CP1251
    QVERIFY(createFile(top + "/" + name, "x"));
    ResultsList list;
    QCOMPARE(scan(top, "*.JPG", &list), (Paths{top + "/" + name}));
    QCOMPARE(list.cell(ResultsList::Extension, 1), std::string("jpg"));
}

void TestPosixDirectorySearch::cyrillicPatternIgnoresCase() {
    const std::string top = root_ + "/cyrillic";
    QVERIFY(makeFolder(top));
    QVERIFY(createFile(top + "/фото_1.jpg", "x"));
    QVERIFY(createFile(top + "/ФОТО_2.JPG", "x"));
    QVERIFY(createFile(top + "/другое.jpg", "x"));
    QCOMPARE(scan(top, "ФОТО*"), (Paths{top + "/ФОТО_2.JPG", top + "/фото_1.jpg"}));
}

void TestPosixDirectorySearch::exactNamePattern() {
    const std::string top = root_ + "/exact";
    QVERIFY(makeFolder(top));
    QVERIFY(makeFolder(top + "/sub"));
    QVERIFY(createFile(top + "/readme.txt", "x"));
    QVERIFY(createFile(top + "/sub/README.TXT", "x"));
    QVERIFY(createFile(top + "/sub/readme.txt.bak", "x"));
    QCOMPARE(scan(top, "readme.txt"), (Paths{top + "/readme.txt", top + "/sub/README.TXT"}));
}

void TestPosixDirectorySearch::pathLongerThanTheSystemLimit() {
    std::string deep = root_ + "/deep";
    QVERIFY(makeFolder(deep));
    const int topFd = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    QVERIFY(topFd >= 0);
    // Made relative to the folder above, since the whole path passes PATH_MAX.
    int fd = topFd;
    const std::string level(200, 'd');
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(::mkdirat(fd, level.c_str(), 0755), 0);
        const int nextFd = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = nextFd;
        QVERIFY(fd >= 0);
        deep += "/" + level;
    }
    const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
    QVERIFY(file >= 0);
    ::close(file);
    ::close(fd);
    QVERIFY(deep.size() > 4096);
    QCOMPARE(scan(root_ + "/deep", "bottom.*"), (Paths{deep + "/bottom.txt"}));
}

void TestPosixDirectorySearch::creationTimeFallsBackToLastWrite_data() {
    QTest::addColumn<bool>("hasBirthTime");
    QTest::addColumn<qint64>("birth");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("birth time given") << true << qint64(1000) << qint64(1000);
    QTest::newRow("no birth time") << false << qint64(1000) << qint64(5000);
    QTest::newRow("birth time zero") << true << qint64(0) << qint64(5000);
}

void TestPosixDirectorySearch::creationTimeFallsBackToLastWrite() {
    QFETCH(bool, hasBirthTime);
    QFETCH(qint64, birth);
    QFETCH(qint64, expected);
    struct statx info {};
    info.stx_mask = STATX_MTIME | (hasBirthTime ? STATX_BTIME : 0u);
    info.stx_btime.tv_sec = birth;
    info.stx_mtime.tv_sec = 5000;
    QCOMPARE(static_cast<qint64>(creationTime(info)), expected);
}

// Each folder opened one name below its parent: listed in linear time and with a bounded number
// of descriptors however deep the chain.
void TestPosixDirectorySearch::chainOfTenThousandFolders() {
    const std::string top = root_ + "/chain";
    const Tmpfs tmpfs(top);
    if (!tmpfs.mounted()) {
        QSKIP("mounting a tmpfs needs root (or CAP_SYS_ADMIN); run the suite as root");
    }
    constexpr int kDepth = 10000;
    std::string path = top;
    Paths expected;
    const std::string bottom = makeChain(top, kDepth, "d", [&](int level, int fd) {
        if (level % 1000 == 0) {
            QVERIFY(touchAt(fd, "f.txt"));
            expected.push_back(path + "/f.txt");
        }
        path += "/d";
    });
    QCOMPARE(expected.size(), std::size_t(kDepth / 1000 + 1));
    QCOMPARE(expected.back(), bottom + "/f.txt");

    PosixDirectorySearch search;
    CountingHost host;
    ResultsList list;
    DateSettings dates;
    const int before = openDescriptors();
    FolderScan(search, host, list, dates).SearchFiles(top, "*.txt");
    Paths listed;
    for (int row = 1; row < list.rowCount() - 1; ++row) {
        listed.push_back(list.cell(ResultsList::Path, row));
    }
    QCOMPARE(listed, expected); // top down, in the order of the levels
    QCOMPARE(host.servicings, kDepth + 1);
    QVERIFY2(host.mostDescriptors - before <=
                 static_cast<int>(PosixDirectorySearch::kMaxOpenLevels) + 2,
             qPrintable(QString::number(host.mostDescriptors - before)));
    QCOMPARE(openDescriptors(), before); // the finished walk keeps none
}

// Below every level of a chain deeper than the levels kept open, side folders made before and
// after the chain's next folder (so that one of them is read after it, whichever order the
// listing gives: on a tmpfs that is the order they were made in, or its reverse): coming back
// up to them reopens the closed levels.
void TestPosixDirectorySearch::comeBackUpPastTheOpenLevels() {
    const std::string top = root_ + "/comb";
    const Tmpfs tmpfs(top);
    if (!tmpfs.mounted()) {
        qWarning("no tmpfs (needs root): the comb is made in the temporary folder, whose listing "
                 "order may read both side folders first");
    }
    Paths expected;
    makeComb(top, 3 * static_cast<int>(PosixDirectorySearch::kMaxOpenLevels), expected);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(scan(top, "*.txt"), expected);
}

// A folder of the chain moved elsewhere while the walk is below it: coming back up by ".." from
// the moved part no longer reaches the folders above it, so those are reopened by their paths,
// and every side folder is listed once, under the path it was found at.
void TestPosixDirectorySearch::aFolderAboveMovedDuringTheWalk() {
    const std::string top = root_ + "/moved";
    const Tmpfs tmpfs(top);
    if (!tmpfs.mounted()) {
        QSKIP("mounting a tmpfs needs root (or CAP_SYS_ADMIN); run the suite as root");
    }
    const int depth = 150;
    Paths expected;
    makeComb(top, depth, expected);
    std::sort(expected.begin(), expected.end());
    std::string movedFolder = top;
    for (int level = 0; level < 20; ++level) {
        movedFolder += "/c";
    }
    const std::size_t deepestLength = top.size() + 1 + 2 * static_cast<std::size_t>(depth);

    // Moves the folder of level 20 to the top when the walk opens the chain's bottom.
    class MovingSearch : public DirectorySearch {
    public:
        PosixDirectorySearch inner;
        std::function<void(const std::string&)> beforeOpening;
        OpenedListing open(const std::string& path) override { return inner.open(path); }
        OpenedListing openSubfolder(const std::string& path, std::size_t parentLength) override {
            beforeOpening(path);
            return inner.openSubfolder(path, parentLength);
        }
        void endWalk() override { inner.endWalk(); }
        std::string currentDirectory() override { return inner.currentDirectory(); }
    } search;
    bool moved = false;
    search.beforeOpening = [&](const std::string& path) {
        if (!moved && path.size() == deepestLength) {
            QCOMPARE(::rename(movedFolder.c_str(), (top + "/elsewhere").c_str()), 0);
            moved = true;
        }
    };
    QuietHost host;
    ResultsList list;
    DateSettings dates;
    FolderScan(search, host, list, dates).SearchFiles(top, "*.txt");
    QVERIFY(moved);
    Paths listed;
    for (int row = 1; row < list.rowCount() - 1; ++row) {
        listed.push_back(list.cell(ResultsList::Path, row));
    }
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, expected);
}

// A listing reads through the walk's descriptor of its folder; should the walk move on to the
// folder's sibling (which lets go of the folder) or end before the listing is read to its end,
// the listing still gives every entry.
void TestPosixDirectorySearch::listingReadOnAfterTheWalkMoves() {
    const std::string top = root_ + "/moves";
    QVERIFY(makeFolder(top));
    QVERIFY(makeFolder(top + "/full"));
    QVERIFY(makeFolder(top + "/sibling"));
    Paths expected{".", ".."};
    for (int i = 0; i < 2000; ++i) { // more than one getdents64 buffer
        expected.push_back("file" + std::to_string(i) + ".txt");
        QVERIFY(createFile(top + "/full/" + expected.back(), "x"));
    }
    std::sort(expected.begin(), expected.end());
    for (const bool endTheWalk : {false, true}) {
        PosixDirectorySearch search;
        QVERIFY(search.open(top + "/"));
        OpenedListing opened = search.openSubfolder(top + "/full/", top.size() + 1);
        QVERIFY(opened);
        std::unique_ptr<DirectoryListing> listing = std::move(opened.value());
        Paths names;
        DirEntry entry;
        QVERIFY(listing->next(entry));
        names.push_back(entry.name);
        if (endTheWalk) {
            search.endWalk();
        } else {
            QVERIFY(search.openSubfolder(top + "/sibling/", top.size() + 1));
        }
        while (listing->next(entry)) {
            names.push_back(entry.name);
            if (entry.name == "file7.txt") {
                QCOMPARE(listing->inspect(entry).kind, InspectedKind::RegularFile);
            }
        }
        std::sort(names.begin(), names.end());
        QCOMPARE(names, expected);
    }
}

void TestPosixDirectorySearch::timesBeyondTheYearsOfADateText_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("year 0") << qint64(-62152833600) << "0001-01-01";     // 0000-06-15 12:00
    QTest::newRow("first day") << qint64(-62135553600) << "0001-01-01";  // 0001-01-01 12:00
    QTest::newRow("last day") << qint64(253402257600) << "9999-12-31";   // 9999-12-31 12:00
    QTest::newRow("year 10000") << qint64(253416686400) << "9999-12-31"; // 10000-06-15 12:00
    QTest::newRow("far future") << qint64(1'000'000'000'000'000) << "9999-12-31";
}

// A time outside years 1 to 9999 is listed with the nearest date a text holds, which reads
// back, so the sort can take it like any other row.
void TestPosixDirectorySearch::timesBeyondTheYearsOfADateText() {
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    const std::string top = root_ + "/times-" + QTest::currentDataTag();
    const Tmpfs tmpfs(top);
    if (!tmpfs.mounted()) {
        QSKIP("mounting a tmpfs needs root (or CAP_SYS_ADMIN); run the suite as root");
    }
    QVERIFY(createFile(top + "/odd.jpg", "x"));
    QVERIFY(setMtime(top + "/odd.jpg", static_cast<std::time_t>(seconds)));
    struct stat info {};
    QCOMPARE(::stat((top + "/odd.jpg").c_str(), &info), 0);
    QCOMPARE(static_cast<qint64>(info.st_mtime), seconds); // tmpfs kept the time as given
    ResultsList list;
    QCOMPARE(scan(top, "*", &list), (Paths{top + "/odd.jpg"}));
    const std::string text = list.cell(ResultsList::Modified, 1);
    QCOMPARE(QString::fromStdString(text), expected);
    DateSettings dates;
    dates.shortDatePattern = "yyyy-MM-dd";
    QVERIFY(parseDate(text, dates).has_value());
}

void TestPosixDirectorySearch::timesAcrossTheClockChanges_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("secondsOfDay");
    // Berlin: 2021-03-28 02:00 CET became 03:00 CEST; 2021-10-31 03:00 CEST became 02:00 CET.
    QTest::newRow("before going forward") << qint64(1616893199) << "2021-03-28" << 1 * 3600 + 3599;
    QTest::newRow("after going forward") << qint64(1616893200) << "2021-03-28" << 3 * 3600;
    QTest::newRow("before going back") << qint64(1635641999) << "2021-10-31" << 2 * 3600 + 3599;
    QTest::newRow("after going back") << qint64(1635642000) << "2021-10-31" << 2 * 3600;
    QTest::newRow("the day before, late")
        << qint64(1616885999) << "2021-03-27" << 23 * 3600 + 59 * 60 + 59;
    QTest::newRow("before 1970") << qint64(-1) << "1970-01-01" << 3599;
    QTest::newRow("long before") << qint64(-629899200) << "1950-01-15" << 13 * 3600;
}

// The search keeps the time its stat gave, to the second, on the zone's clock at that instant:
// the list's date text is the one it always wrote, and its time of day needs no second look.
void TestPosixDirectorySearch::timesAcrossTheClockChanges() {
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QFETCH(int, secondsOfDay);
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    const std::string top = root_ + "/clock-" + QTest::currentDataTag();
    QVERIFY(makeFolder(top));
    QVERIFY(createFile(top + "/shot.jpg", "x"));
    QVERIFY(setMtime(top + "/shot.jpg", static_cast<std::time_t>(seconds)));
    ResultsList list;
    const Paths found = scan(top, "*", &list);
    hadZone ? qputenv("TZ", zone) : qunsetenv("TZ");
    ::tzset();
    QCOMPARE(found, (Paths{top + "/shot.jpg"}));
    QCOMPARE(QString::fromStdString(list.cell(ResultsList::Modified, 1)), expected);
    const ListedDate modified = list.date(ResultsList::Modified, 1);
    QVERIFY(modified.time.has_value());
    QCOMPARE(modified.time->secondsOfDay(), secondsOfDay);
}

QTEST_GUILESS_MAIN(TestPosixDirectorySearch)
#include "test_posix_directory_search.moc"
