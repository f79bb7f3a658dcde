// Moves between file systems that remove their sources in groups, after one sync.
#include "platform/file_transfer.h"

#include <QTest>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brelk;

namespace {

// O_EXCL makes this fail on a name that exists, so a test that replaces a file has to unlink it
// first. A short write counts as failure too.
bool writeFile(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        return false;
    }
    const bool done =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    return done;
}

// A file that can't be opened gives "<missing>", so a comparison shows that instead of an empty
// text.
std::string readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return "<missing>";
    }
    std::string content;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

bool exists(const std::string& path) {
    // lstat looks at the name itself, so a dangling link counts as existing.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// mkdtemp writes the chosen name over the X's, hence the modifiable string. Failure gives an empty
// string, which init() checks.
std::string makeFolder(const char* parent) {
    std::string pattern = std::string(parent) + "/brelk-pending-XXXXXX";
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// FTW_DEPTH hands over a folder's entries before the folder, which remove() needs because it
// deletes only empty folders. FTW_PHYS keeps the walk from following links out of the tree.
void removeTree(const std::string& path) {
    ::nftw(
        path.c_str(),
        [](const char* name, const struct stat*, int, FTW*) { return ::remove(name); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

} // namespace

// QtTest runs init() and cleanup() around each test, so each gets its own empty pair of folders on
// two devices.
class TestPendingRemovals : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sourcesGoOnlyAtTheFlush();
    void changedOrReplacedSourcesStay();
    void sameFileSystemMovesAtOnce();
    void destructionWithoutFlushKeepsSources();
    void oneFileListedTwiceIsMovedOnce();

private:
    std::string source_;
    std::string destination_;
};

void TestPendingRemovals::init() {
    struct stat shm {};
    struct stat tmp {};
    // With equal device numbers a move would be a plain rename, and no source would be left
    // waiting for the flush.
    if (::stat("/dev/shm", &shm) != 0 || ::stat("/tmp", &tmp) != 0 || shm.st_dev == tmp.st_dev) {
        QSKIP("/dev/shm and /tmp are one file system here: no move between file systems");
    }
    source_ = makeFolder("/dev/shm");
    destination_ = makeFolder("/tmp");
    QVERIFY(!source_.empty() && !destination_.empty());
}

void TestPendingRemovals::cleanup() {
    removeTree(source_);
    removeTree(destination_);
}

void TestPendingRemovals::sourcesGoOnlyAtTheFlush() {
    PendingRemovals pending;
    // The name serves as the content too, so a mix-up of the two files would show.
    for (const char* name : {"/a.jpg", "/b.jpg"}) {
        QVERIFY(writeFile(source_ + name, name));
        const Result<std::string> moved = transferFile(
            source_ + name, destination_, TransferMode::Move, nullptr, nullptr, &pending);
        QVERIFY2(moved.ok(), moved.ok() ? "" : moved.reason().c_str());
        QCOMPARE(moved.value(), destination_ + name);
        QCOMPARE(readFile(destination_ + name), std::string(name));
        QVERIFY(exists(source_ + name)); // not before its copy is synced
    }
    QVERIFY(!pending.empty());
    // Two tiny files don't yet make a group that has to be flushed.
    QVERIFY(!pending.due());
    // flush() returns the sources it could not remove; an empty list means that both went.
    QVERIFY(pending.flush().empty());
    QVERIFY(pending.empty());
    QVERIFY(!exists(source_ + "/a.jpg"));
    QVERIFY(!exists(source_ + "/b.jpg"));
    QCOMPARE(readFile(destination_ + "/a.jpg"), std::string("/a.jpg"));
}

void TestPendingRemovals::changedOrReplacedSourcesStay() {
    PendingRemovals pending;
    // Four moves wait in one group, and three sources are disturbed before the flush. The
    // untouched "/plain" shows that failures of its neighbours don't stop a removal.
    for (const char* name : {"/grown", "/replaced", "/gone", "/plain"}) {
        QVERIFY(writeFile(source_ + name, "data"));
        QVERIFY(transferFile(source_ + name, destination_, TransferMode::Move, nullptr, nullptr,
                             &pending)
                    .ok());
    }
    // Between the copy and the flush: one source is written to, one replaced, one deleted.
    const int fd = ::open((source_ + "/grown").c_str(), O_WRONLY | O_APPEND);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "more", 4), ssize_t(4));
    ::close(fd);
    QCOMPARE(::unlink((source_ + "/replaced").c_str()), 0);
    // The new file has the old name but other content, so a removal that went by the name alone
    // would delete data that was not copied.
    QVERIFY(writeFile(source_ + "/replaced", "other"));
    QCOMPARE(::unlink((source_ + "/gone").c_str()), 0);

    const std::vector<PendingRemovals::Failure> failures = pending.flush();
    // "/gone" is counted as well: a source that has vanished is reported, not taken as removed.
    QCOMPARE(failures.size(), std::size_t(3));
    for (const PendingRemovals::Failure& failure : failures) {
        QVERIFY2(failure.reason.find("не удалён") != std::string::npos, failure.reason.c_str());
    }
    QCOMPARE(readFile(source_ + "/grown"), std::string("datamore"));
    QCOMPARE(readFile(source_ + "/replaced"), std::string("other"));
    QVERIFY(!exists(source_ + "/plain"));
    for (const char* name : {"/grown", "/replaced", "/gone", "/plain"}) {
        QCOMPARE(readFile(destination_ + name), std::string("data")); // every copy stays
    }
}

void TestPendingRemovals::sameFileSystemMovesAtOnce() {
    PendingRemovals pending;
    // The destination lies inside source_, so both ends of this move are on one device.
    QCOMPARE(::mkdir((source_ + "/inner").c_str(), 0755), 0);
    QVERIFY(writeFile(source_ + "/x", "x"));
    QVERIFY(transferFile(source_ + "/x", source_ + "/inner", TransferMode::Move, nullptr, nullptr,
                         &pending)
                .ok());
    QVERIFY(pending.empty()); // a rename: nothing to wait for
    QVERIFY(!exists(source_ + "/x"));
}

void TestPendingRemovals::destructionWithoutFlushKeepsSources() {
    QVERIFY(writeFile(source_ + "/kept", "k"));
    {
        // The inner block ends the life of the group with its one removal still waiting. The
        // destructor has to leave that source alone, since its copy was not synced.
        PendingRemovals pending;
        QVERIFY(transferFile(source_ + "/kept", destination_, TransferMode::Move, nullptr, nullptr,
                             &pending)
                    .ok());
    }
    QCOMPARE(readFile(source_ + "/kept"), std::string("k"));
    QCOMPARE(readFile(destination_ + "/kept"), std::string("k"));
}

void TestPendingRemovals::oneFileListedTwiceIsMovedOnce() {
    QVERIFY(writeFile(source_ + "/twice", "t"));
    PendingRemovals pending;
    QVERIFY(transferFile(source_ + "/twice", destination_, TransferMode::Move, nullptr, nullptr,
                         &pending)
                .ok());
    // The same file under another spelling of its folder, while its source still waits.
    const Result<std::string> again = transferFile(source_ + "//twice", destination_,
                                                   TransferMode::Move, nullptr, nullptr, &pending);
    // Comparing paths as text would miss this, because "//twice" and "/twice" differ as strings.
    QVERIFY(!again.ok());
    QVERIFY2(again.reason().find("уже перемещён") != std::string::npos, again.reason().c_str());
    // A second entry for the same source would be reported here, as "/gone" is in the test above,
    // since the first removal takes the file away.
    QVERIFY(pending.flush().empty());
    QVERIFY(!exists(source_ + "/twice"));
    QCOMPARE(readFile(destination_ + "/twice"), std::string("t"));
    QVERIFY(!exists(destination_ + "/twice (2)"));
}

QTEST_GUILESS_MAIN(TestPendingRemovals)
#include "test_pending_removals.moc"
