// SPDX-License-Identifier: GPL-3.0-or-later
// The index of what a destination holds by content: built on a tree Brelk did not fill, kept
// up to date, never trusted without the bytes, and never lost when locked or damaged.
#include "platform/journal/content_index.h"
#include "platform/posix/file_descriptor.h"
#include "tests/support/files.h"

#include <QTest>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

using namespace brelk;

namespace {

// Runs ContentIndex against real folders and a real SQLite file. A Fixture keeps the database and
// the archive in separate trees, and a row gets into the index through build(), which walks the
// archive, or record(), which adds one file; twinOf() then asks for a file with the same content.
// CountingDigester shows how often a file was digested to reach an answer, and Host decides when a
// walk is cancelled. The later tests reach the database from outside, through their own SQLite
// handle or from child processes.
constexpr std::time_t kTaken = 1'700'000'000;

// Counts the digests read, and can make every file's digest the same: a collision on demand.
struct CountingDigester {
    int calls = 0;
    bool collide = false;

    ContentIndex::Digester function() {
        // The function keeps a pointer to this object, so the digester must outlive the index and
        // stay where it is. The flag is read at each call, so changing it later takes effect.
        return [this](int fd, const std::function<bool()>& keepGoing) {
            ++calls;
            // The made-up digest is given without reading the file or asking keepGoing.
            return collide ? Result<ContentDigest>::success(ContentDigest{1, 2})
                           : digestOfDescriptor(fd, keepGoing);
        };
    }
};

// Answers a walk's questions and counts them. With stopAfter at 2 the answers are yes, yes, no,
// which leaves asked at 3; with -1 nothing is counted, since the first half of the condition
// already decides.
struct Host : IndexWalkHost {
    int stopAfter = -1; // files, or -1 for never
    int asked = 0;
    int told = 0;
    bool keepGoing() override { return stopAfter < 0 || asked++ < stopAfter; }
    void progress(const IndexWalk&) override { ++told; }
};

FileDescriptor opened(const std::string& path) {
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// A fresh index in its own folder, with the digester given.
struct Fixture {
    // Members go in reverse order: the index is closed first, then the digester it calls, and the
    // folders last.
    testing::TestTree state;
    testing::TestTree archive;
    CountingDigester digests;
    std::unique_ptr<ContentIndex> index;

    std::string indexPath() const { return state.path("brelk/content-index.sqlite"); }
    bool open() {
        auto made = ContentIndex::open(indexPath(), 1000, digests.function());
        if (!made) {
            qWarning("%s", made.reason().describe().c_str());
            return false;
        }
        index = std::move(made.value());
        return true;
    }
    // Without a name and a time only the content can match; a test passes both to allow the
    // quicker match by name and clock.
    std::optional<IndexedTwin> twinOf(const std::string& sourcePath, const std::string& name = {},
                                      std::optional<std::int64_t> mtimeNs = {}) {
        const FileDescriptor source = opened(sourcePath);
        auto found = index->findTwin(archive.root(), source.get(), std::nullopt, name, mtimeNs);
        if (!found) {
            qWarning("%s", found.reason().describe().c_str());
            // An error comes back as a twin with an impossible path. An empty result would let a
            // test that expects no twin pass on a failed lookup.
            return IndexedTwin{"<failed>", TwinFound::ByDigest};
        }
        return found.value();
    }
};

} // namespace

class TestContentIndex : public QObject {
    Q_OBJECT
private slots:
    void builtOnATreeAndWalkedAgain();
    void twinUnderAnotherName();
    void collisionIsDecidedByTheBytes();
    void sourceIsNoTwinOfItself();
    void changedFileIsDigestedAgain();
    void keptUpToDateAfterASort();
    void cancelledWalkKeepsItsRows();
    void cancelledWithinALargeFile();
    void shiftedClockMatchesBeforeADigest_data();
    void shiftedClockMatchesBeforeADigest();
    void lockedIndexIsReportedAndKept();
    void damagedIndexIsReportedAndSetAside();
    void newerIndexIsReported();
    void twoProgramsWritingAtOnceLoseNoRow();
};

void TestContentIndex::builtOnATreeAndWalkedAgain() {
    Fixture f;
    QVERIFY(f.archive.file("2023/01/a.jpg", "aaaa", kTaken));
    QVERIFY(f.archive.file("2023/02/b.jpg", "bbbbbb", kTaken));
    QVERIFY(f.archive.file("c.txt", "c", kTaken));
    // Has the name of a temporary copy; counted, it would make four files.
    QVERIFY(f.archive.file("2023/.brelk-x.part", "half a copy", kTaken));
    // A walk that followed this link would meet the files of 2023 a second time.
    QVERIFY(testing::makeLink("2023", f.archive.path("link")));
    QVERIFY(f.open());
    Host host;
    const Result<IndexWalk> first = f.index->build(f.archive.root(), host);
    QVERIFY2(first, first ? "" : first.reason().describe().c_str());
    QCOMPARE(first.value().files, std::uint64_t{3}); // not the temporary, not through the link
    QCOMPARE(first.value().digested, std::uint64_t{3});
    // 4 + 6 + 1 bytes.
    QCOMPARE(first.value().bytes, std::uint64_t{11});
    QCOMPARE(first.value().unreadable, std::uint64_t{0});
    QCOMPARE(host.told, 3);
    // Unchanged files are not read again; a removed one's row goes.
    QVERIFY(::unlink(f.archive.path("c.txt").c_str()) == 0);
    const Result<IndexWalk> second = f.index->build(f.archive.root(), host);
    QVERIFY(second);
    QCOMPARE(second.value().files, std::uint64_t{2});
    QCOMPARE(second.value().digested, std::uint64_t{0});
    // The count runs on from the first walk, so 3 means the second digested nothing.
    QCOMPARE(f.digests.calls, 3);
    // The same byte as the removed c.txt. No other file left in the archive holds it, and c2.txt
    // has no row of its own, as no walk has followed.
    QVERIFY(f.archive.file("elsewhere/c2.txt", "c", kTaken));
    QVERIFY(!f.twinOf(f.archive.path("elsewhere/c2.txt")));
}

void TestContentIndex::twinUnderAnotherName() {
    Fixture f;
    QVERIFY(f.archive.file("2023/01/IMG_0003.JPG", "the same photo", kTaken));
    QVERIFY(f.archive.file("2023/01/IMG_0004.JPG", "the other photo", kTaken));
    QVERIFY(f.open());
    Host host;
    QVERIFY(f.index->build(f.archive.root(), host));
    // A second tree plays the memory card, so that the sources lie outside the archive.
    testing::TestTree card;
    QVERIFY(card.file("DCIM/IMG_0003 - Copy.JPG", "the same photo"));
    // Both this text and "the same photo" are 14 bytes, so size alone leaves IMG_0003.JPG as a
    // candidate and the digest has to rule it out. The archive's other file has 15 bytes and the
    // next card file 23.
    QVERIFY(card.file("DCIM/IMG_0009.JPG", "one more photo")); // the same size, other bytes
    QVERIFY(card.file("DCIM/IMG_0010.JPG", "a photo of another size"));
    // Drops the digests of the walk, so that the count covers lookups only.
    f.digests.calls = 0;
    const std::optional<IndexedTwin> twin = f.twinOf(card.path("DCIM/IMG_0003 - Copy.JPG"));
    QVERIFY(twin);
    QCOMPARE(twin->path, f.archive.path("2023/01/IMG_0003.JPG"));
    QCOMPARE(twin->how, TwinFound::ByDigest);
    QVERIFY(!f.twinOf(card.path("DCIM/IMG_0009.JPG")));
    const int before = f.digests.calls;
    QVERIFY(!f.twinOf(card.path("DCIM/IMG_0010.JPG")));
    QCOMPARE(f.digests.calls, before); // no row of its size: the card's file is not read
}

void TestContentIndex::collisionIsDecidedByTheBytes() {
    Fixture f;
    // Set before the walk, so that the stored rows carry the made-up digest too, not only the
    // sources looked up later.
    f.digests.collide = true;
    // All the files in this test are 5 bytes long: size and digest agree for every pair and only a
    // comparison of the bytes can tell them apart.
    QVERIFY(f.archive.file("one.jpg", "11111", kTaken));
    QVERIFY(f.archive.file("two.jpg", "22222", kTaken));
    QVERIFY(f.open());
    Host host;
    QVERIFY(f.index->build(f.archive.root(), host));
    testing::TestTree card;
    QVERIFY(card.file("none.jpg", "33333"));
    QVERIFY(card.file("second.jpg", "22222"));
    QVERIFY(!f.twinOf(card.path("none.jpg"))); // every digest equal, no bytes
    // Both rows are candidates. A lookup that gave up after one.jpg differed would miss the twin.
    const std::optional<IndexedTwin> twin = f.twinOf(card.path("second.jpg"));
    QVERIFY(twin);
    QCOMPARE(twin->path, f.archive.path("two.jpg"));
}

void TestContentIndex::sourceIsNoTwinOfItself() {
    Fixture f;
    QVERIFY(f.archive.file("2023/IMG_0001.JPG", "only copy", kTaken));
    QVERIFY(f.open());
    Host host;
    QVERIFY(f.index->build(f.archive.root(), host));
    // A tree sorted into itself: by digest and by name and time alike.
    const std::string only = f.archive.path("2023/IMG_0001.JPG");
    QVERIFY(!f.twinOf(only));
    // The row's own name and time match perfectly here, so the quicker path needs the same
    // exclusion as the digest. Times are in nanoseconds: 1.7 × 10^18 still fits in 64 bits.
    QVERIFY(!f.twinOf(only, "IMG_0001.JPG", std::int64_t{kTaken} * 1'000'000'000));
    // The link has another path but the same device and inode, so comparing paths would not be
    // enough to exclude it.
    QCOMPARE(::link(only.c_str(), f.archive.path("hard link.JPG").c_str()), 0);
    QVERIFY(f.index->build(f.archive.root(), host));
    QVERIFY(!f.twinOf(only)); // a second name of the same file is no second copy
    // Equal bytes in a file of its own: this one does count.
    QVERIFY(f.archive.file("copy.JPG", "only copy", kTaken));
    QVERIFY(f.index->build(f.archive.root(), host));
    const std::optional<IndexedTwin> twin = f.twinOf(only);
    QVERIFY(twin);
    QCOMPARE(twin->path, f.archive.path("copy.JPG"));
}

void TestContentIndex::changedFileIsDigestedAgain() {
    Fixture f;
    QVERIFY(f.archive.file("a.jpg", "before", kTaken));
    QVERIFY(f.open());
    Host host;
    QVERIFY(f.index->build(f.archive.root(), host));
    // "before" and "after!" are both 6 bytes, so the size gives nothing away; the time, a minute
    // later, does. No walk follows, so the lookup itself has to notice that the row is out of
    // date.
    QVERIFY(testing::writeFile(f.archive.path("a.jpg"), "after!", kTaken + 60));
    testing::TestTree card;
    QVERIFY(card.file("old.jpg", "before"));
    QVERIFY(card.file("new.jpg", "after!"));
    f.digests.calls = 0;
    // The row still holds the digest of "before". Trusting it would name a file that no longer has
    // those bytes.
    QVERIFY(!f.twinOf(card.path("old.jpg")));
    QCOMPARE(f.digests.calls, 2); // the source's, and the changed file's again
    const std::optional<IndexedTwin> twin = f.twinOf(card.path("new.jpg"));
    QVERIFY(twin);
    QCOMPARE(twin->path, f.archive.path("a.jpg"));
    QCOMPARE(f.digests.calls, 3); // its row was brought up to date: only the source's
    // A file gone loses its row at its lookup.
    QVERIFY(::unlink(f.archive.path("a.jpg").c_str()) == 0);
    // The path exists again, but with an empty file. The row for 6 bytes must not be answered just
    // because something has that name.
    QVERIFY(testing::writeFile(f.archive.path("a.jpg"), "", kTaken));
    QVERIFY(!f.twinOf(card.path("new.jpg")));
}

void TestContentIndex::keptUpToDateAfterASort() {
    Fixture f;
    QVERIFY(f.open());
    QVERIFY(f.archive.file("2024/x.jpg", "sorted now", kTaken));
    const FileDescriptor written = opened(f.archive.path("2024/x.jpg"));
    // The digest the copy took; a wrong one shows as no twin found.
    const Result<ContentDigest> digest = digestOfDescriptor(written.get());
    QVERIFY(digest);
    // With the digest handed in, recording need not read the file again, which the count of 0
    // confirms.
    QVERIFY(f.index->record(f.archive.root(), "2024/x.jpg", written.get(), digest.value()));
    QCOMPARE(f.digests.calls, 0);
    testing::TestTree card;
    QVERIFY(card.file("x.jpg", "sorted now"));
    const std::optional<IndexedTwin> twin = f.twinOf(card.path("x.jpg"));
    QVERIFY(twin);
    QCOMPARE(twin->path, f.archive.path("2024/x.jpg"));
    // The file stays on disk; only its row goes. That the lookup then finds nothing shows that it
    // works from the rows and doesn't search the folder.
    QVERIFY(f.index->forget(f.archive.root(), "2024/x.jpg"));
    QVERIFY(!f.twinOf(card.path("x.jpg")));
    // Another root's rows are its own.
    QVERIFY(f.index->record(f.archive.root() + "-other", "2024/x.jpg", written.get()));
    QVERIFY(!f.twinOf(card.path("x.jpg")));
}

void TestContentIndex::cancelledWalkKeepsItsRows() {
    Fixture f;
    for (const char* name : {"a", "b", "c", "d"}) {
        QVERIFY(f.archive.file(std::string("f/") + name + ".jpg", name, kTaken));
    }
    QVERIFY(f.open());
    Host full;
    // A full walk first, so that all four files have rows the cancelled one could lose.
    QVERIFY(f.index->build(f.archive.root(), full));
    Host stopping;
    // The first question is answered yes and the second no, so the walk can't get through four
    // files. A finished walk drops the rows of files it didn't meet; doing that here would drop
    // files that still exist.
    stopping.stopAfter = 1;
    const Result<IndexWalk> walk = f.index->build(f.archive.root(), stopping);
    QVERIFY(!walk);
    QCOMPARE(walk.reason().kind, FailureKind::Cancelled);
    // The rows the stopped walk did not mark are still there.
    testing::TestTree card;
    for (const char* name : {"a", "b", "c", "d"}) {
        QVERIFY(card.file(std::string(name) + ".jpg", name));
        // The name is the message, so a failure tells which file lost its row.
        QVERIFY2(f.twinOf(card.path(std::string(name) + ".jpg")), name);
    }
}

void TestContentIndex::cancelledWithinALargeFile() {
    Fixture f;
    // 8 MiB, more than one read takes, so that the question comes up in the middle of the file.
    QVERIFY(f.archive.file("video.mts", std::string(8u << 20, 'v'), kTaken));
    QVERIFY(f.open());
    Host stopping;
    stopping.stopAfter = 2; // before the file, then after its first block
    const Result<IndexWalk> walk = f.index->build(f.archive.root(), stopping);
    QVERIFY(!walk);
    QCOMPARE(walk.reason().kind, FailureKind::Cancelled);
    // Two yeses and the no. A higher count would mean the walk went on asking after it had been
    // told to stop.
    QCOMPARE(stopping.asked, 3);
}

void TestContentIndex::shiftedClockMatchesBeforeADigest_data() {
    QTest::addColumn<QByteArray>("cardName");
    QTest::addColumn<qint64>("shiftSeconds");
    QTest::addColumn<bool>("byClock");
    // The shifts that match by clock are whole quarter hours within a day: 85500 s is 95 × 900.
    // 420 s is no multiple of 900; 172800 s is one, 192 × 900, but amounts to two days. The twin
    // is found in every row; what changes is how.
    QTest::newRow("the same time") << QByteArray("IMG_0001.JPG") << qint64(0) << true;
    QTest::newRow("an hour later") << QByteArray("IMG_0001.JPG") << qint64(3600) << true;
    QTest::newRow("half an hour earlier") << QByteArray("IMG_0001.JPG") << qint64(-1800) << true;
    QTest::newRow("23 h 45 min") << QByteArray("IMG_0001.JPG") << qint64(85500) << true;
    QTest::newRow("seven minutes: by digest") << QByteArray("IMG_0001.JPG") << qint64(420) << false;
    QTest::newRow("two days: by digest") << QByteArray("IMG_0001.JPG") << qint64(172800) << false;
    QTest::newRow("another name: by digest") << QByteArray("IMG_0002.JPG") << qint64(3600) << false;
}

void TestContentIndex::shiftedClockMatchesBeforeADigest() {
    QFETCH(QByteArray, cardName);
    QFETCH(qint64, shiftSeconds);
    QFETCH(bool, byClock);
    Fixture f;
    QVERIFY(f.archive.file("2023/11/IMG_0001.JPG", "a photo from the card", kTaken));
    QVERIFY(f.archive.file("2023/11/IMG_0002.JPG", "the next one, same size", kTaken));
    QVERIFY(f.open());
    Host host;
    QVERIFY(f.index->build(f.archive.root(), host));
    testing::TestTree card;
    const std::string name = cardName.toStdString();
    QVERIFY(card.file("DCIM/100CANON/" + name, "a photo from the card", kTaken + shiftSeconds));
    f.digests.calls = 0;
    // The name and time are passed as the card gives them; the lookup is what has to see past the
    // shifted clock.
    const std::optional<IndexedTwin> twin =
        f.twinOf(card.path("DCIM/100CANON/" + name), name,
                 (std::int64_t{kTaken} + shiftSeconds) * 1'000'000'000);
    QVERIFY(twin);
    QCOMPARE(twin->path, f.archive.path("2023/11/IMG_0001.JPG"));
    QCOMPARE(twin->how, byClock ? TwinFound::ByNameAndClock : TwinFound::ByDigest);
    QCOMPARE(f.digests.calls, byClock ? 0 : 1); // the slow card's file read only for its bytes
}

// A second connection holds the database. Both opening it anew and writing through an index opened
// earlier have to report that it is busy, with no harm to the rows.
void TestContentIndex::lockedIndexIsReportedAndKept() {
    Fixture f;
    QVERIFY(f.archive.file("a.jpg", "kept", kTaken));
    QVERIFY(f.open());
    Host host;
    QVERIFY(f.index->build(f.archive.root(), host));
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(f.indexPath().c_str(), &other), SQLITE_OK);
    // An exclusive transaction keeps other connections from writing until it ends.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto second = ContentIndex::open(f.indexPath(), 100);
    QVERIFY(!second);
    QCOMPARE(second.reason().kind, FailureKind::JournalBusy);
    QCOMPARE(second.reason().path, f.indexPath());
    const FileDescriptor file = opened(f.archive.path("a.jpg"));
    const Status recorded = f.index->record(f.archive.root(), "b.jpg", file.get());
    QVERIFY(!recorded);
    QCOMPARE(recorded.reason().kind, FailureKind::JournalBusy);
    QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    testing::TestTree card;
    QVERIFY(card.file("a.jpg", "kept"));
    // The same index object that was just refused is used on, without being opened again, and its
    // row from before the lock is still found.
    QVERIFY(f.twinOf(card.path("a.jpg")));
}

void TestContentIndex::damagedIndexIsReportedAndSetAside() {
    Fixture f;
    // 8192 bytes without SQLite's header, so the file can't be taken for a database or for an
    // empty new one.
    QVERIFY(f.state.file("brelk/content-index.sqlite", std::string(8192, 'x')));
    const auto damaged = ContentIndex::open(f.indexPath(), 100);
    QVERIFY(!damaged);
    QCOMPARE(damaged.reason().kind, FailureKind::JournalDamaged);
    QCOMPARE(damaged.reason().path, f.indexPath());
    QCOMPARE(testing::readFile(f.indexPath()), std::string(8192, 'x')); // left as it was
    // Moving the damaged file away is a separate step the caller has to ask for; open() alone only
    // reports. The result is the path where the old bytes now are.
    const Result<std::string> aside = ContentIndex::setAside(f.indexPath());
    QVERIFY(aside);
    QCOMPARE(testing::readFile(aside.value()), std::string(8192, 'x'));
    // The usual path is free again, so a new index can be made there and filled by a walk.
    QVERIFY(f.open());
    QVERIFY(f.archive.file("a.jpg", "new", kTaken));
    Host host;
    QVERIFY(f.index->build(f.archive.root(), host));
}

void TestContentIndex::newerIndexIsReported() {
    Fixture f;
    QVERIFY(f.open());
    // Closes the index before the file is changed from outside.
    f.index.reset();
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(f.indexPath().c_str(), &db), SQLITE_OK);
    // SQLite leaves user_version to the application. 99 stands for a schema later than this
    // program knows.
    QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const auto newer = ContentIndex::open(f.indexPath(), 100);
    QVERIFY(!newer);
    QCOMPARE(newer.reason().kind, FailureKind::JournalNewer);
}

// Two sorts into one archive at once, each recording its files while one also walks the same
// tree: every row of both is there, marked as sorted, and the database is whole.
void TestContentIndex::twoProgramsWritingAtOnceLoseNoRow() {
    // The index is not opened here: an SQLite connection must not be carried across a fork, so
    // each child opens its own.
    Fixture f;
    constexpr int kFiles = 300;
    for (const char* folder : {"a", "b"}) {
        for (int i = 0; i < kFiles; ++i) {
            // The content is the folder and the number, as in "a17", so all 600 files differ.
            QVERIFY(f.archive.file(std::string(folder) + "/" + std::to_string(i) + ".jpg",
                                   std::string(folder) + std::to_string(i), kTaken));
        }
    }
    // Both open a new index at once: one of them makes it.
    std::vector<pid_t> children;
    for (const char* folder : {"a", "b"}) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // No digester is given, so the children use the index's own.
            auto index = ContentIndex::open(f.indexPath());
            bool good = static_cast<bool>(index);
            if (!index) {
                std::fprintf(stderr, "%s\n", index.reason().describe().c_str());
            }
            Host walker;
            for (int i = 0; good && i < kFiles; ++i) {
                const std::string relative = std::string(folder) + "/" + std::to_string(i) + ".jpg";
                const FileDescriptor fd = opened(f.archive.path(relative));
                const Status recorded = index.value()->record(f.archive.root(), relative, fd.get());
                good = static_cast<bool>(recorded);
                if (!recorded) {
                    std::fprintf(stderr, "%s\n", recorded.reason().describe().c_str());
                }
                // One of them walks the tree now and then, as a sort of twins anywhere does.
                if (good && folder[0] == 'b' && i % 100 == 50) {
                    const Result<IndexWalk> walked = index.value()->build(f.archive.root(), walker);
                    good = static_cast<bool>(walked);
                    if (!walked) {
                        std::fprintf(stderr, "%s\n", walked.reason().describe().c_str());
                    }
                }
            }
            ::_exit(good ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(f.indexPath().c_str(), &db), SQLITE_OK);
    // Gives the first column of the first row as text, or an empty text when the statement fails
    // or has no row, which none of the checks below accepts.
    const auto single = [db](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // Copied at once: SQLite's text is gone after sqlite3_finalize.
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return value;
    };
    QCOMPARE(single("PRAGMA integrity_check"), std::string("ok"));
    QCOMPARE(single("SELECT COUNT(*) FROM files WHERE sorted = 1"), std::to_string(2 * kFiles));
    // The total equals the sorted count, 600, so the walks left no second, unsorted row for a
    // file.
    QCOMPARE(single("SELECT COUNT(*) FROM files"), std::to_string(2 * kFiles));
    sqlite3_close(db);
}

QTEST_APPLESS_MAIN(TestContentIndex)
#include "test_content_index.moc"
