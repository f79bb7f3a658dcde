// SPDX-License-Identifier: GPL-3.0-or-later
// The search without a window: what it lists into the list, when it stops, and the reason it
// gives for a start folder it cannot read.
#include "commands/search_run.h"
#include "platform/search/posix_directory_search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brelk;

namespace {

// A host that appends when told to and asks for a stop once the counter shows `stopAtRow`.
class StubHost : public ScanHost {
public:
    void serviceEvents() override {}
    bool stopRequested() const override { return stop; }
    bool appendMode() const override { return append; }
    void showCounter(int row) override {
        if (row == stopAtRow) {
            stop = true;
        }
    }

    bool append = false;
    int stopAtRow = 0;
    bool stop = false;
};

} // namespace

class TestSearchRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void search_data();
    void search();
    void fewDescriptorsListEveryFile_data();
    void fewDescriptorsListEveryFile();
    void unreadableFolderIsReported();

private:
    QTemporaryDir dir_;
};

// tree/: a.jpg, b.txt, sub/c.jpg, .hidden/d.jpg
void TestSearchRun::initTestCase() {
    QVERIFY(dir_.isValid());
    const QString tree = dir_.path() + "/tree";
    QVERIFY(QDir().mkpath(tree + "/sub"));
    QVERIFY(QDir().mkpath(tree + "/.hidden"));
    for (const char* name : {"/a.jpg", "/b.txt", "/sub/c.jpg", "/.hidden/d.jpg"}) {
        QFile file(tree + name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("data") == 4);
    }
}

void TestSearchRun::search_data() {
    QTest::addColumn<QString>("folder"); // below the temporary folder
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("plainSearch");    // PosixDirectorySearch instead of the read-ahead one
    QTest::addColumn<QStringList>("earlier"); // rows already listed; the search then appends
    QTest::addColumn<int>("stopAtRow");
    QTest::addColumn<QStringList>("listed"); // every row's path afterwards, in row order
    QTest::addColumn<bool>("completed");
    QTest::addColumn<int>("error"); // of an unreadable start folder, else 0

    const QStringList none;
    QTest::newRow("matching files, hidden folder passed over")
        << "tree"
        << "*.JPG" << false << none << 0 << QStringList{"tree/a.jpg", "tree/sub/c.jpg"} << true
        << 0;
    QTest::newRow("no pattern lists every file")
        << "tree"
        << "" << false << none << 0 << QStringList{"tree/a.jpg", "tree/b.txt", "tree/sub/c.jpg"}
        << true << 0;
    QTest::newRow("plain search") << "tree"
                                  << "*.txt" << true << none << 0 << QStringList{"tree/b.txt"}
                                  << true << 0;
    QTest::newRow("nothing matches leaves the one empty row")
        << "tree"
        << "*.png" << false << none << 0 << QStringList{""} << true << 0;
    QTest::newRow("appended after earlier rows, duplicates skipped")
        << "tree"
        << "*.jpg" << false << QStringList{"tree/a.jpg", "elsewhere/x.jpg"} << 0
        << QStringList{"tree/a.jpg", "elsewhere/x.jpg", "tree/sub/c.jpg"} << true << 0;
    // The folder's own files come before its subfolders: the first row is a.jpg.
    QTest::newRow("stop after the first file")
        << "tree"
        << "*.jpg" << false << none << 1 << QStringList{"tree/a.jpg"} << false << 0;
    QTest::newRow("missing folder")
        << "gone"
        << "*.jpg" << false << none << 0 << QStringList{""} << false << ENOENT;
    QTest::newRow("missing folder, plain search")
        << "gone"
        << "*.jpg" << true << none << 0 << QStringList{""} << false << ENOENT;
    QTest::newRow("missing folder keeps earlier rows")
        << "gone"
        << "*.jpg" << false << QStringList{"elsewhere/x.jpg"} << 0 << QStringList{"elsewhere/x.jpg"}
        << false << ENOENT;
    QTest::newRow("a file is no folder")
        << "tree/a.jpg"
        << "*.jpg" << false << none << 0 << QStringList{""} << false << ENOTDIR;
}

void TestSearchRun::search() {
    QFETCH(QString, folder);
    QFETCH(QString, pattern);
    QFETCH(bool, plainSearch);
    QFETCH(QStringList, earlier);
    QFETCH(int, stopAtRow);
    QFETCH(QStringList, listed);
    QFETCH(bool, completed);
    QFETCH(int, error);

    const QString root = dir_.path() + "/";
    ResultsList list;
    list.reset();
    list.setRowCount(2);
    list.emptyRow(1);
    for (int row = 1; row <= earlier.size(); ++row) {
        list.setRowCount(row + 1);
        list.setCell(ResultsList::Number, row, std::to_string(row));
        list.setCell(ResultsList::Path, row, (root + earlier[row - 1]).toStdString());
    }
    StubHost host;
    host.append = !earlier.isEmpty();
    host.stopAtRow = stopAtRow;
    PosixDirectorySearch plain;

    const Result<SearchSummary> searched =
        runSearch((root + folder).toStdString(), pattern.toStdString(), list, DateSettings{}, host,
                  plainSearch ? &plain : nullptr);

    if (error != 0) {
        QVERIFY(!searched.ok());
        QCOMPARE(searched.reason().error, error);
    } else {
        QVERIFY(searched.ok());
        QCOMPARE(searched.value().completed, completed);
    }
    QStringList paths;
    for (int row = 1; row < list.rowCount(); ++row) {
        const QString path = QString::fromStdString(list.cell(ResultsList::Path, row));
        paths << (path.startsWith(root) ? path.mid(root.size()) : path);
        if (!path.isEmpty()) {
            QCOMPARE(list.cell(ResultsList::Number, row), std::to_string(row));
        }
    }
    // Within a folder the file system's order: compare the rows after the earlier ones sorted.
    const qsizetype kept = std::min(earlier.size(), paths.size());
    QStringList found = paths.mid(kept);
    QStringList expected = listed.mid(kept);
    found.sort();
    expected.sort();
    QCOMPARE(paths.mid(0, kept), listed.mid(0, kept));
    QCOMPARE(found, expected);
}

void TestSearchRun::fewDescriptorsListEveryFile_data() {
    QTest::addColumn<bool>("plainSearch");
    QTest::addColumn<int>("limit"); // RLIMIT_NOFILE, soft and hard
    for (const int limit : {10, 12, 16, 64}) {
        QTest::addRow("read-ahead, %d descriptors", limit) << false << limit;
        QTest::addRow("plain, %d descriptors", limit) << true << limit;
    }
}

// 3,000 files in 100 folders two levels deep, and a chain of 40 folders with a file in each,
// deeper than the descriptors allow to keep open, searched by a child process whose limit on
// open files is low: every file is listed, or the folders left out are reported; never a
// shorter list that reads as complete.
void TestSearchRun::fewDescriptorsListEveryFile() {
    QFETCH(bool, plainSearch);
    QFETCH(int, limit);
    const std::string tree = dir_.path().toStdString() + "/many";
    if (!QFileInfo::exists(QString::fromStdString(tree))) {
        for (int i = 0; i < 3000; ++i) {
            const std::string folder =
                tree + "/a" + std::to_string(i / 300) + "/b" + std::to_string(i / 30 % 10);
            QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
            QFile file(QString::fromStdString(folder + "/f" + std::to_string(i) + ".jpg"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        std::string chain = tree + "/chain";
        for (int level = 0; level < 40; ++level) {
            chain += "/d";
            QVERIFY(QDir().mkpath(QString::fromStdString(chain)));
            QFile file(QString::fromStdString(chain + "/level.jpg"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
#if defined(__SANITIZE_THREAD__)
    // The test runs two threads already (its own and QTest's watchdog): ThreadSanitizer can't
    // follow a child forked from them that starts threads of its own (the read-ahead search's).
    // The other builds run it.
    if (!plainSearch) {
        QSKIP("ThreadSanitizer can't follow threads started in a forked child");
    }
#endif
    int answer[2];
    QCOMPARE(::pipe(answer), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(answer[0]);
        const struct rlimit few { static_cast<rlim_t>(limit), static_cast<rlim_t>(limit) };
        int counts[2] = {-1, -1};
        if (::setrlimit(RLIMIT_NOFILE, &few) == 0) {
            ResultsList list;
            list.reset();
            list.setRowCount(2);
            list.emptyRow(1);
            StubHost host;
            PosixDirectorySearch plain;
            const Result<SearchSummary> searched = runSearch(tree, "*.jpg", list, DateSettings{},
                                                             host, plainSearch ? &plain : nullptr);
            counts[0] = list.rowCount() - 1;
            counts[1] = searched ? static_cast<int>(searched.value().unreadFolders.size()) : -2;
        }
        const bool told = ::write(answer[1], counts, sizeof counts) == sizeof counts;
        ::_exit(told ? 0 : 1);
    }
    ::close(answer[1]);
    int counts[2] = {0, 0};
    const bool read = ::read(answer[0], counts, sizeof counts) == sizeof counts;
    ::close(answer[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(read && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY2(counts[1] >= 0, "the start folder could not be read");
    // With the descriptors the search now keeps to, none is left out at all.
    QCOMPARE(counts[1], 0);
    QCOMPARE(counts[0], 3040);
}

// A folder the user may not read (mode 000, searched as nobody): the files around it are
// listed, and the folder is reported once, with its reason.
void TestSearchRun::unreadableFolderIsReported() {
    if (::geteuid() != 0) {
        QSKIP("needs root, to search as another user");
    }
    const QString top = dir_.path() + "/locked";
    QVERIFY(QDir().mkpath(top + "/closed/inner"));
    QVERIFY(QDir().mkpath(top + "/open"));
    for (const char* name : {"/a.jpg", "/closed/b.jpg", "/closed/inner/c.jpg", "/open/d.jpg"}) {
        QFile file(top + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(::chmod(dir_.path().toLocal8Bit().constData(), 0755), 0);
    QCOMPARE(::chmod((top + "/closed").toLocal8Bit().constData(), 0), 0);
    for (const bool plainSearch : {false, true}) {
        ResultsList list;
        list.reset();
        list.setRowCount(2);
        list.emptyRow(1);
        StubHost host;
        PosixDirectorySearch plain;
        // The effective user only, for the whole process (every thread), given back at once.
        QCOMPARE(::setegid(65534), 0);
        QCOMPARE(::seteuid(65534), 0);
        const Result<SearchSummary> searched = runSearch(
            top.toStdString(), "*.jpg", list, DateSettings{}, host, plainSearch ? &plain : nullptr);
        QCOMPARE(::seteuid(0), 0);
        QCOMPARE(::setegid(0), 0);
        QVERIFY(searched.ok());
        QCOMPARE(list.rowCount(), 3);
        QCOMPARE(searched.value().unreadFolders.size(), std::size_t(1));
        const Failure& unread = searched.value().unreadFolders.front();
        QCOMPARE(unread.path, (top + "/closed/").toStdString());
        QCOMPARE(unread.error, EACCES);
        QCOMPARE(unread.step, FailureStep::ReadingFolder);
    }
    QCOMPARE(::chmod((top + "/closed").toLocal8Bit().constData(), 0755), 0);
}

QTEST_GUILESS_MAIN(TestSearchRun)
#include "test_search_run.moc"
