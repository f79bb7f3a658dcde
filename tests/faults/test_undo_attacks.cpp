// SPDX-License-Identifier: GPL-3.0-or-later
// An undo against what happens between a sort and its undo, on real disks: links planted where
// the sort's folders were (by their owner, and by another user of a shared folder), the card
// pulled out, an undo or a copy killed part way, two undos of one sort at once, and a journal
// that fills its disk or that another program holds locked. Whatever happened, no file goes
// anywhere but back to its own path, none is lost, and a sort is marked undone only when
// nothing of it is left.
#include "commands/sort_run.h"
#include "commands/undo_plan.h"
#include "commands/undo_run.h"
#include "fault_fixture.h"
#include "tests/support/journaled_sort.h"
#include "tests/support/mounts.h"

#include <QTest>

#include <csignal>
#include <cstdio>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

using namespace brelk;
using namespace brelk::faults;
using brelk::testing::dataOf;
using brelk::testing::DiskKind;
using brelk::testing::JournaledHost;
using brelk::testing::QuietUndoHost;
using brelk::testing::rowsOf;
using brelk::testing::TestDisk;
using brelk::testing::writeFile;

namespace {

// The regular files below a folder, with their bytes' digests; the hidden temporaries of a
// transfer counted apart.
struct FilesBelow {
    std::map<std::string, QByteArray> named;
    std::size_t temporaries = 0;
};

bool isTemporary(const std::string& name) {
    return name.rfind(kTemporaryPrefix, 0) == 0;
}

FilesBelow filesBelow(const std::string& root) {
    FilesBelow files;
    for (const auto& [path, entry] : takeSnapshot(root)) {
        if (entry.type != 'f') {
            continue;
        }
        if (isTemporary(lastComponent(path))) {
            ++files.temporaries;
        } else {
            files.named[path] = entry.digest;
        }
    }
    return files;
}

// The files `names` below `from` as the case made them.
std::map<std::string, QByteArray> madeFiles(const std::string& from,
                                            const std::vector<std::string>& names) {
    std::map<std::string, QByteArray> made;
    for (const std::string& name : names) {
        made[from + "/" + name] = digestOf(dataOf(name));
    }
    return made;
}

// What differs between two sets of files, for a failure's message.
QByteArray differences(const std::map<std::string, QByteArray>& expected,
                       const std::map<std::string, QByteArray>& found) {
    std::vector<std::string> problems;
    for (const auto& [path, digest] : expected) {
        const auto there = found.find(path);
        if (there == found.end()) {
            problems.push_back("missing: " + path);
        } else if (there->second != digest) {
            problems.push_back("other bytes: " + path);
        }
    }
    for (const auto& [path, digest] : found) {
        if (expected.count(path) == 0) {
            problems.push_back("not expected: " + path);
        }
    }
    if (problems.size() > 10) {
        const std::size_t more = problems.size() - 10;
        problems.resize(10);
        problems.push_back("... and " + std::to_string(more) + " more");
    }
    return joined(problems);
}

#define COMPARE_FILES(expected, found)                                                             \
    do {                                                                                           \
        const auto expected_ = (expected);                                                         \
        const auto found_ = (found);                                                               \
        QVERIFY2(expected_ == found_, differences(expected_, found_).constData());                 \
    } while (false)

// Named files (no temporaries) below a folder, however deep: cheap enough to be asked often
// while a child works.
std::size_t namedFilesIn(const std::string& folder) {
    std::size_t count = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    std::vector<std::string> below;
    while (const dirent* found = ::readdir(dir)) {
        const std::string name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (found->d_type == DT_DIR) {
            below.push_back(folder + "/" + name);
        } else if (found->d_type == DT_REG && !isTemporary(name)) {
            ++count;
        }
    }
    ::closedir(dir);
    for (const std::string& sub : below) {
        count += namedFilesIn(sub);
    }
    return count;
}

std::unique_ptr<SortJournal> openJournal(const std::string& path,
                                         int busyWaitMs = SortJournal::kBusyWaitMs) {
    Result<std::unique_ptr<SortJournal>> opened = SortJournal::open(path, busyWaitMs);
    return opened ? std::move(opened.value()) : nullptr;
}

std::string keptText(const UndoSummary& summary) {
    std::string text;
    for (const FailedFile& kept : summary.kept) {
        text += "\n  " + kept.source + ": " + kept.failure.describe();
    }
    return text;
}

// A sort of `list` into `base` recorded in the journal at `journalPath`, which is closed
// again: a child forked later holds no connection of the parent's. The sort's id, or 0 and why.
struct SortDone {
    std::int64_t id = 0;
    std::string problem;
};

SortDone sortRecorded(const std::string& journalPath, const ResultsList& list,
                      const std::string& base, TransferMode mode) {
    const std::unique_ptr<SortJournal> journal = openJournal(journalPath);
    if (!journal) {
        return {0, "the journal did not open"};
    }
    JournaledHost host(journal.get(), mode);
    const Result<SortSummary> sorted = runSortRows(list, list.rowCount(), base, {}, host);
    if (!sorted) {
        return {0, "the sort failed: " + sorted.reason().describe()};
    }
    if (!host.failures.empty()) {
        return {0, host.failures.front().source + ": " + host.failures.front().failure.describe()};
    }
    if (!sorted.value().completed || !sorted.value().sortId) {
        return {0, "the sort did not complete, or was not recorded"};
    }
    return {*sorted.value().sortId, {}};
}

std::optional<SortState> stateOf(SortJournal& journal, std::int64_t id) {
    const Result<JournalSort> sort = journal.sort(id);
    return sort ? std::optional<SortState>(sort.value().state) : std::nullopt;
}

// Runs a shell command as "nobody", as another member of a shared folder would.
int asOtherUser(const std::string& command) {
    const std::string line = "setpriv --reuid=" + std::to_string(kNobody) +
                             " --regid=" + std::to_string(kNobody) + " --clear-groups sh -c '" +
                             command + "'";
    return std::system(line.c_str());
}

// "IMG_0001.JPG" and on, `count` of them, in `folder` ("" for none).
std::vector<std::string> photoNames(int count, const std::string& folder = {}) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        names.push_back(folder.empty() ? std::string(name) : folder + "/" + name);
    }
    return names;
}

// Waits for a child and says how it ended: "killed", "exit N".
std::string ending(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status) == SIGKILL ? "killed"
                                           : "signal " + std::to_string(WTERMSIG(status));
    }
    return "exit " + std::to_string(WEXITSTATUS(status));
}

// Kills the child once `ready()` holds, asked every `pollMs`, unless it ends first; how it
// ended.
std::string killWhen(pid_t child, const std::function<bool()>& ready, int pollMs = 1) {
    for (int waited = 0; waited < 240'000; waited += pollMs) { // at most four minutes
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            return WIFSIGNALED(status)
                       ? "signal " + std::to_string(WTERMSIG(status))
                       : "ended before the kill, exit " + std::to_string(WEXITSTATUS(status));
        }
        if (ready()) {
            ::kill(child, SIGKILL);
            return ending(child);
        }
        ::usleep(static_cast<useconds_t>(pollMs) * 1000);
    }
    ::kill(child, SIGKILL);
    return "never ready: " + ending(child);
}

// Where a link replaces a level of the sorted folders after a move.
enum class Plant {
    SourceFolder,    // a folder the files came from, removed (it was left empty)
    ItsParent,       // the folder above it, moved away
    SourceTree,      // the sorted folder itself, moved away
    SharedByAnother, // a folder in a shared 02777 folder, removed by another user
};

enum class Killer {
    AtFile,     // the undo kills itself as it comes to that file
    WhenBack,   // the parent kills it once that many files are back
    WhenLeaving // the parent kills it as the first file leaves the destination
};

// What a child's undo made of it, written to the parent through a pipe.
struct ChildUndo {
    bool ran = false;
    int kind = -1; // its failure's kind
    int restored = 0;
    int kept = 0;
    bool sortUndone = false;
};

} // namespace

Q_DECLARE_METATYPE(Plant)
Q_DECLARE_METATYPE(Killer)
Q_DECLARE_METATYPE(brelk::testing::DiskKind)

namespace {

// What a kill while a copy's name is given on a disk without links or RENAME_NOREPLACE (FAT,
// exFAT through FUSE) leaves in the destination: the name's empty O_EXCL reservation, the hidden
// temporary holding the data, both, or the copy renamed onto the name.
enum class NamingLeft { Reservation, Temporary, Both, Renamed };

// What happened to it afterwards.
enum class NamingAfter { Nothing, OriginalGone, TemporaryChanged };

// How the undo is to end: -1 nothing kept; -2 the copy removed or kept as a possible copy (a
// disk that shows no ctime can't tell it from a twin that was there); else the kind kept.
constexpr int kNothingKept = -1;
constexpr int kRemovedOrPossible = -2;

} // namespace

Q_DECLARE_METATYPE(NamingLeft)
Q_DECLARE_METATYPE(NamingAfter)

class TestUndoAttacks : public QObject {
    Q_OBJECT
private slots:
    void plantedLinksAreNeverFollowed_data();
    void plantedLinksAreNeverFollowed();
    void cardPulledOutKeepsItsFiles();
    void killedUndoIsFinishedByTheNext_data();
    void killedUndoIsFinishedByTheNext();
    void killedCopyLeavesNoCopyAfterUndo_data();
    void killedCopyLeavesNoCopyAfterUndo();
    void copyCutWhileNamedOnFuse_data();
    void copyCutWhileNamedOnFuse();
    void twoUndosAtOnceShareNothing();
    void journalFullStopsTheSortWithEveryMoveKnown_data();
    void journalFullStopsTheSortWithEveryMoveKnown();
    void lockedJournalStopsTheSortBeforeItStarts_data();
    void lockedJournalStopsTheSortBeforeItStarts();
};

// A move sort, then a link planted where one of its source levels was: the undo sends nothing
// through it, keeps those files in the destination as they are and says why, and does not
// mark the sort undone; with the real folder back, the next undo puts them back too.
void TestUndoAttacks::plantedLinksAreNeverFollowed_data() {
    QTest::addColumn<Plant>("plant");
    QTest::newRow("the source folder") << Plant::SourceFolder;
    QTest::newRow("its parent") << Plant::ItsParent;
    QTest::newRow("the source tree") << Plant::SourceTree;
    QTest::newRow("a shared folder, by another user") << Plant::SharedByAnother;
}

void TestUndoAttacks::plantedLinksAreNeverFollowed() {
    QFETCH(Plant, plant);
    const bool shared = plant == Plant::SharedByAnother;
    if (shared && !runningAsRoot()) {
        QSKIP("needs root to act as a second user with setpriv");
    }
    FaultTree tree;
    QVERIFY(tree.valid());
    const std::string top = tree.folder(shared ? "import" : "src");
    std::vector<std::string> names;
    const auto add = [&names](const std::string& folder, const char* stem, int count) {
        for (int i = 0; i < count; ++i) {
            const std::string prefix = folder.empty() ? "" : folder + "/";
            names.push_back(prefix + stem + std::to_string(i) + (i % 3 == 0 ? ".png" : ".jpg"));
        }
    };
    std::string planted; // below `top`; empty: `top` itself
    if (shared) {
        // Anyone may add and remove names in the shared folder; the other user owns a folder
        // of their own, where the link leads.
        QCOMPARE(::chmod(top.c_str(), 02777), 0);
        add("f00", "a", 10);
        add("f01", "b", 10);
        planted = "f00";
    } else {
        add("p/a", "a", 10);
        add("p/b", "b", 6);
        add("", "c", 3);
        planted = plant == Plant::SourceFolder ? "p/a" : plant == Plant::ItsParent ? "p" : "";
    }
    const std::string elsewhere = tree.folder(shared ? "theirs" : "elsewhere");
    if (shared) {
        QCOMPARE(::chown(elsewhere.c_str(), kNobody, kNobody), 0);
    }
    const ResultsList list = rowsOf(top, names);
    const std::string base = tree.folder("to") + "/";
    const std::string journalPath = tree.path("state/journal.sqlite");
    const SortDone sorted = sortRecorded(journalPath, list, base, TransferMode::Move);
    QVERIFY2(sorted.id != 0, sorted.problem.c_str());

    const std::string at = planted.empty() ? top : top + "/" + planted;
    const bool removed = plant == Plant::SourceFolder || shared;
    const std::string away = tree.folder("away") + "/moved";
    if (shared) {
        QCOMPARE(asOtherUser("rmdir " + at + " && ln -s " + elsewhere + " " + at), 0);
    } else {
        QCOMPARE(removed ? ::rmdir(at.c_str()) : ::rename(at.c_str(), away.c_str()), 0);
        QCOMPARE(::symlink(elsewhere.c_str(), at.c_str()), 0);
    }
    const auto behindLink = [&planted](const std::string& name) {
        return planted.empty() || name.rfind(planted + "/", 0) == 0;
    };
    const auto sortedTo = [&base](const std::string& name) {
        const std::string last = lastComponent(name);
        return base + last.substr(last.rfind('.') + 1) + "/" + last;
    };
    std::set<std::string> mustKeep;
    for (const std::string& name : names) {
        if (behindLink(name)) {
            mustKeep.insert(sortedTo(name));
        }
    }

    std::unique_ptr<SortJournal> journal = openJournal(journalPath);
    QVERIFY(journal);
    QuietUndoHost undoHost;
    const Result<UndoSummary> first = runUndo(*journal, sorted.id, undoHost);
    QVERIFY2(first, first ? "" : first.reason().describe().c_str());
    QVERIFY(first.value().completed);
    std::set<std::string> kept;
    for (const FailedFile& file : first.value().kept) {
        QVERIFY2(file.failure.kind == FailureKind::FolderReplaced,
                 (file.source + ": " + file.failure.describe()).c_str());
        kept.insert(file.source);
    }
    QVERIFY2(kept == mustKeep, keptText(first.value()).c_str());
    QCOMPARE(first.value().restored, static_cast<int>(names.size() - mustKeep.size()));
    QVERIFY(!first.value().sortUndone);
    QVERIFY(stateOf(*journal, sorted.id) != SortState::Undone);
    QVERIFY(stateOf(*journal, sorted.id).has_value());
    QVERIFY2(takeSnapshot(elsewhere).empty(), "a file went through the link");
    for (const std::string& name : names) {
        if (behindLink(name)) {
            QCOMPARE(readFile(sortedTo(name)), dataOf(name));
        } else {
            QCOMPARE(readFile(top + "/" + name), dataOf(name));
            QVERIFY(!exists(sortedTo(name)));
        }
    }

    // The link taken away and the real folder back (or none: the undo makes it anew).
    QCOMPARE(::unlink(at.c_str()), 0);
    if (!removed) {
        QCOMPARE(::rename(away.c_str(), at.c_str()), 0);
    }
    const Result<UndoSummary> second = runUndo(*journal, sorted.id, undoHost);
    QVERIFY2(second, second ? "" : second.reason().describe().c_str());
    QVERIFY2(second.value().kept.empty(), keptText(second.value()).c_str());
    QCOMPARE(second.value().restored, static_cast<int>(mustKeep.size()));
    QVERIFY(second.value().sortUndone);
    QCOMPARE(stateOf(*journal, sorted.id), std::optional(SortState::Undone));
    COMPARE_FILES(madeFiles(top, names), filesBelow(top).named);
    QVERIFY(filesBelow(base).named.empty());
    QVERIFY(takeSnapshot(elsewhere).empty());
}

// A move from a card, then the card pulled out: its mount point is an empty folder of the
// internal disk. The undo makes nothing there and keeps every file, because the card is not
// there; the same card mounted through another device is not known to be it, and keeps them
// too; plugged in again as it was, the next undo puts every file back.
void TestUndoAttacks::cardPulledOutKeepsItsFiles() {
    FaultTree tree;
    QVERIFY(tree.valid());
    BRELK_MAKE_DISK(card, DiskKind::Ext4, tree.path("card"), 32);
    std::vector<std::string> names = photoNames(12, "DCIM/100CARD");
    names.push_back("DCIM/101CARD/MVI_0001.MOV");
    const ResultsList list = rowsOf(card->path(), names);
    const std::string base = tree.folder("to") + "/";
    const std::string journalPath = tree.path("state/journal.sqlite");
    const SortDone sorted = sortRecorded(journalPath, list, base, TransferMode::Move);
    QVERIFY2(sorted.id != 0, sorted.problem.c_str());
    QCOMPARE(namedFilesIn(card->path()), std::size_t(0));
    const FilesBelow sortedFiles = filesBelow(base);
    QCOMPARE(sortedFiles.named.size(), names.size());
    struct stat plugged {};
    QCOMPARE(::stat(card->path().c_str(), &plugged), 0);

    std::unique_ptr<SortJournal> journal = openJournal(journalPath);
    QVERIFY(journal);
    QuietUndoHost undoHost;
    const auto undoKeepsAll = [&](const char* when) -> bool {
        const Result<UndoSummary> undone = runUndo(*journal, sorted.id, undoHost);
        if (!undone) {
            qWarning("%s: %s", when, undone.reason().describe().c_str());
            return false;
        }
        bool ok = undone.value().completed && !undone.value().sortUndone &&
                  undone.value().restored == 0 && undone.value().kept.size() == names.size();
        for (const FailedFile& file : undone.value().kept) {
            ok = ok && file.failure.kind == FailureKind::DiskNotPresent;
        }
        if (!ok) {
            qWarning("%s: restored %d, kept:%s", when, undone.value().restored,
                     keptText(undone.value()).c_str());
        }
        return ok;
    };

    // Pulled out: the mount point stays, an empty folder of the disk below.
    QCOMPARE(::umount2(card->path().c_str(), 0), 0);
    QVERIFY(undoKeepsAll("card out"));
    QVERIFY2(takeSnapshot(card->path()).empty(), "made something under the bare mount point");
    QVERIFY(filesBelow(base).named == sortedFiles.named);
    QVERIFY(stateOf(*journal, sorted.id) != SortState::Undone);

    // The same card through another loop device has another device number: nothing says it is
    // the card the files came from, so they stay.
    {
        const std::unique_ptr<TestDisk> other =
            TestDisk::mountExt4Image(card->image(), card->path(), false);
        QVERIFY2(other->ready(), other->problem().c_str());
        struct stat elsewhere {};
        QCOMPARE(::stat(card->path().c_str(), &elsewhere), 0);
        QVERIFY(elsewhere.st_dev != plugged.st_dev);
        QVERIFY(undoKeepsAll("card on another device"));
        QCOMPARE(namedFilesIn(card->path()), std::size_t(0));
        QVERIFY(other->takeDown());
    }
    QVERIFY(filesBelow(base).named == sortedFiles.named);

    // Plugged in again as it was: its own loop device, so its own device number.
    QCOMPARE(::mount(card->device().c_str(), card->path().c_str(), "ext4", 0, nullptr), 0);
    struct stat again {};
    QCOMPARE(::stat(card->path().c_str(), &again), 0);
    QCOMPARE(again.st_dev, plugged.st_dev);
    const Result<UndoSummary> back = runUndo(*journal, sorted.id, undoHost);
    QVERIFY2(back, back ? "" : back.reason().describe().c_str());
    QVERIFY2(back.value().kept.empty(), keptText(back.value()).c_str());
    QCOMPARE(back.value().restored, static_cast<int>(names.size()));
    QVERIFY(back.value().sortUndone);
    QCOMPARE(stateOf(*journal, sorted.id), std::optional(SortState::Undone));
    COMPARE_FILES(madeFiles(card->path(), names), filesBelow(card->path()).named);
    QVERIFY(filesBelow(base).named.empty());
}

// A move of 3,000 files from a card to another disk, so that its undo copies them back, or
// within the card, so that it renames them back and records a group's renames after its sync;
// the undo killed part way (SIGKILL, nothing more written), at a file or while files come back
// or leave the destination. The next undo finishes it: every file once, at its path, byte for
// byte, nothing left in the destination, and the sort marked undone.
void TestUndoAttacks::killedUndoIsFinishedByTheNext_data() {
    QTest::addColumn<Killer>("killer");
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("oneDisk");
    QTest::newRow("at its first file") << Killer::AtFile << 1 << false;
    QTest::newRow("at file 1001") << Killer::AtFile << 1001 << false;
    QTest::newRow("at file 2999") << Killer::AtFile << 2999 << false;
    QTest::newRow("once files are back") << Killer::WhenBack << 1 << false;
    QTest::newRow("once 1500 are back") << Killer::WhenBack << 1500 << false;
    QTest::newRow("as files leave the destination") << Killer::WhenLeaving << 0 << false;
    QTest::newRow("renamed back, at its first file") << Killer::AtFile << 1 << true;
    QTest::newRow("renamed back, at file 1001") << Killer::AtFile << 1001 << true;
    QTest::newRow("renamed back, at file 2999") << Killer::AtFile << 2999 << true;
    QTest::newRow("renamed back, once 1500 are back") << Killer::WhenBack << 1500 << true;
    QTest::newRow("renamed back, as files leave") << Killer::WhenLeaving << 0 << true;
}

void TestUndoAttacks::killedUndoIsFinishedByTheNext() {
    QFETCH(Killer, killer);
    QFETCH(int, at);
    QFETCH(bool, oneDisk);
    FaultTree tree;
    QVERIFY(tree.valid());
    BRELK_MAKE_DISK(card, DiskKind::Tmpfs, tree.path("card"), 64);
    const std::vector<std::string> names = photoNames(3000, "DCIM");
    const ResultsList list = rowsOf(card->path(), names);
    const std::string base = oneDisk ? card->path() + "/to/" : tree.folder("to") + "/";
    const std::string journalPath = tree.path("state/journal.sqlite");
    const SortDone sorted = sortRecorded(journalPath, list, base, TransferMode::Move);
    QVERIFY2(sorted.id != 0, sorted.problem.c_str());
    QCOMPARE(namedFilesIn(base), names.size());

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const std::unique_ptr<SortJournal> journal = openJournal(journalPath);
        if (!journal) {
            ::_exit(2);
        }
        QuietUndoHost host;
        host.atFile = [killer, at](int done) {
            if (killer == Killer::AtFile && done == at) {
                ::raise(SIGKILL);
            }
            if (killer != Killer::AtFile) {
                ::usleep(200); // slow enough for the parent to catch it part way
            }
        };
        (void)runUndo(*journal, sorted.id, host);
        ::_exit(0);
    }
    const std::string source = card->path() + "/DCIM";
    const std::string how =
        killer == Killer::AtFile ? ending(child)
        : killer == Killer::WhenBack
            ? killWhen(child, [&] { return namedFilesIn(source) >= std::size_t(at); })
            : killWhen(child, [&] { return namedFilesIn(base) < names.size(); });
    QVERIFY2(how == "killed", how.c_str());

    std::unique_ptr<SortJournal> journal = openJournal(journalPath);
    QVERIFY(journal);
    QuietUndoHost undoHost;
    const Result<UndoSummary> undone = runUndo(*journal, sorted.id, undoHost);
    QVERIFY2(undone, undone ? "" : undone.reason().describe().c_str());
    QVERIFY2(undone.value().kept.empty(), keptText(undone.value()).c_str());
    QVERIFY(undone.value().sortUndone);
    QCOMPARE(stateOf(*journal, sorted.id), std::optional(SortState::Undone));
    const FilesBelow back = filesBelow(card->path());
    COMPARE_FILES(madeFiles(card->path(), names), back.named);
    QCOMPARE(back.temporaries, std::size_t(0));
    const FilesBelow left = filesBelow(base);
    QVERIFY2(left.named.empty(), (std::to_string(left.named.size()) + " left in the "
                                                                      "destination")
                                     .c_str());
    QCOMPARE(left.temporaries, std::size_t(0));
}

// A copy of 3,000 files killed part way onto the same disk, and of a few hundred onto FAT32
// and exFAT through FUSE (slow with many names in one folder). The journal knew every copy before
// it got its name, so the undo removes every one of them; at most hidden temporaries stay (the next
// sort removes them), and every source is as it was.
void TestUndoAttacks::killedCopyLeavesNoCopyAfterUndo_data() {
    QTest::addColumn<bool>("card");
    QTest::addColumn<DiskKind>("kind");
    QTest::addColumn<int>("files");
    QTest::newRow("the same disk") << false << DiskKind::Ext4 << 3000;
    QTest::newRow("onto FAT32") << true << DiskKind::Fat32 << 400;
    QTest::newRow("onto exFAT") << true << DiskKind::ExFat << 400;
}

void TestUndoAttacks::killedCopyLeavesNoCopyAfterUndo() {
    QFETCH(bool, card);
    QFETCH(DiskKind, kind);
    QFETCH(int, files);
    FaultTree tree;
    QVERIFY(tree.valid());
    BRELK_MAKE_DISK_IF(card, disk, kind, tree.path("card"), 128);
    const std::string from = tree.folder("from");
    const std::vector<std::string> names = photoNames(files);
    const ResultsList list = rowsOf(from, names);
    const std::map<std::string, QByteArray> sources = madeFiles(from, names);
    const std::string base = (disk ? disk->path() : tree.folder("to")) + "/";
    const std::string journalPath = tree.path("state/journal.sqlite");

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const std::unique_ptr<SortJournal> journal = openJournal(journalPath);
        if (!journal) {
            ::_exit(2);
        }
        JournaledHost host(journal.get(), TransferMode::Copy);
        host.atRow = [](int) { ::usleep(100); }; // slow enough to be caught part way
        (void)runSortRows(list, list.rowCount(), base, {}, host);
        ::_exit(0);
    }
    // A folder read through FUSE costs the disk's own program: asked less often there.
    const std::string how = killWhen(
        child, [&] { return namedFilesIn(base) >= names.size() / 10; }, card ? 20 : 1);
    QVERIFY2(how == "killed", how.c_str());
    const std::size_t named = namedFilesIn(base);
    QVERIFY(named < names.size());

    std::unique_ptr<SortJournal> journal = openJournal(journalPath);
    QVERIFY(journal);
    const Result<JournalSort> last = lastUndoableSort(*journal);
    QVERIFY2(last, last ? "" : last.reason().describe().c_str());
    QCOMPARE(last.value().state, SortState::Interrupted);
    QuietUndoHost undoHost;
    const Result<UndoSummary> undone = runUndo(*journal, last.value().id, undoHost);
    QVERIFY2(undone, undone ? "" : undone.reason().describe().c_str());
    const FilesBelow left = filesBelow(base);
    if (card && !undone.value().kept.empty()) {
        // FAT and exFAT through FUSE give a file a new inode when it is renamed and keep no
        // ctime, so a copy named as the sort was killed can't be told from an identical file
        // that stood there before: each such file stays, is named as a possible copy, and the
        // sort is not called undone. Nothing else may stay unnamed.
        QVERIFY(!undone.value().sortUndone);
        // An empty name may stand where a kill came between a name's O_EXCL reservation and
        // the rename onto it (docs/reliability.md); the rename may still land on it after the
        // undo looked, so it is named too. Every name that holds a copy is named.
        std::set<std::string> reported;
        for (const FailedFile& kept : undone.value().kept) {
            QCOMPARE(kept.failure.kind, FailureKind::PossibleCopy);
            reported.insert(kept.failure.path);
        }
        std::size_t empties = 0;
        for (const auto& [path, entry] : takeSnapshot(disk->path())) {
            if (entry.type != 'f' || isTemporary(lastComponent(path))) {
                continue;
            }
            empties += entry.size == 0 ? 1 : 0;
            QVERIFY2(entry.size == 0 || reported.count(path) == 1,
                     (path + " holds a copy and was not named").c_str());
        }
        QVERIFY2(empties <= 1, (std::to_string(empties) + " empty names").c_str());
        COMPARE_FILES(sources, filesBelow(from).named);
        return;
    }
    QVERIFY2(undone.value().kept.empty(), keptText(undone.value()).c_str());
    QVERIFY2(left.named.empty(),
             (std::to_string(left.named.size()) + " of " +
              std::to_string(undone.value().removed + left.named.size()) +
              " copies left; the sort marked undone: " + (undone.value().sortUndone ? "yes" : "no"))
                 .c_str());
    QVERIFY2(undone.value().removed >= static_cast<int>(named),
             (std::to_string(named) + " copies were there, " +
              std::to_string(undone.value().removed) + " removed")
                 .c_str());
    QVERIFY(undone.value().sortUndone);
    COMPARE_FILES(sources, filesBelow(from).named);
}

// Each state a kill can leave a copy in while its name is given on FAT32 and exFAT through FUSE,
// made on the disk directly, with the journal's row as the kill leaves it: the data is found
// where it is and removed only while it is the original's bytes and no rename can still land on
// it, and whatever stays that holds data is reported.
void TestUndoAttacks::copyCutWhileNamedOnFuse_data() {
    QTest::addColumn<DiskKind>("kind");
    QTest::addColumn<NamingLeft>("left");
    QTest::addColumn<NamingAfter>("after");
    QTest::addColumn<int>("kept");    // the kind kept, or kNothingKept, kRemovedOrPossible
    QTest::addColumn<int>("removed"); // when nothing is kept
    QTest::addColumn<bool>("emptyName");
    const int possible = static_cast<int>(FailureKind::PossibleCopy);
    const int gone = static_cast<int>(FailureKind::OriginalGone);
    const int changed = static_cast<int>(FailureKind::ChangedSinceSort);
    for (const auto& [kind, disk] :
         {std::pair{DiskKind::Fat32, "FAT32"}, std::pair{DiskKind::ExFat, "exFAT"}}) {
        const auto row = [&disk = disk](const char* name) -> QTestData& {
            return QTest::newRow((std::string(disk) + ": " + name).c_str());
        };
        row("reservation only") << kind << NamingLeft::Reservation << NamingAfter::Nothing
                                << possible << 0 << true;
        row("temporary only") << kind << NamingLeft::Temporary << NamingAfter::Nothing
                              << kNothingKept << 1 << false;
        row("reservation and temporary")
            << kind << NamingLeft::Both << NamingAfter::Nothing << possible << 0 << true;
        row("renamed") << kind << NamingLeft::Renamed << NamingAfter::Nothing << kRemovedOrPossible
                       << 1 << false;
        row("temporary, original gone")
            << kind << NamingLeft::Temporary << NamingAfter::OriginalGone << gone << 0 << false;
        row("both, original gone")
            << kind << NamingLeft::Both << NamingAfter::OriginalGone << gone << 0 << true;
        row("renamed, original gone")
            << kind << NamingLeft::Renamed << NamingAfter::OriginalGone << gone << 0 << false;
        row("temporary changed") << kind << NamingLeft::Temporary << NamingAfter::TemporaryChanged
                                 << changed << 0 << false;
    }
}

void TestUndoAttacks::copyCutWhileNamedOnFuse() {
    QFETCH(DiskKind, kind);
    QFETCH(NamingLeft, left);
    QFETCH(NamingAfter, after);
    QFETCH(int, kept);
    QFETCH(int, removed);
    QFETCH(bool, emptyName);
    FaultTree tree;
    QVERIFY(tree.valid());
    BRELK_MAKE_DISK(disk, kind, tree.path("card"), 64);
    const std::string from = tree.folder("from");
    const ResultsList list = rowsOf(from, {"IMG_0001.JPG"});
    const std::map<std::string, QByteArray> sources = madeFiles(from, {"IMG_0001.JPG"});
    const std::string base = disk->path() + "/";
    const std::string journalPath = tree.path("state/journal.sqlite");
    const SortDone sorted = sortRecorded(journalPath, list, base, TransferMode::Copy);
    QVERIFY2(sorted.id != 0, sorted.problem.c_str());

    // The row as a kill while names are given leaves it: being named, from its temporary.
    const std::string temporary = std::string(kTemporaryPrefix) + "cut-0001.part";
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(journalPath.c_str(), &db), SQLITE_OK);
        const std::string sql = "UPDATE files SET fate = 7, dst_temp = CAST('" + temporary +
                                "' AS BLOB) WHERE sort = " + std::to_string(sorted.id);
        const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QCOMPARE(code, SQLITE_OK);
    }
    std::unique_ptr<SortJournal> journal = openJournal(journalPath);
    QVERIFY(journal);
    const Result<std::vector<JournalFile>> rows = journal->files(sorted.id);
    QVERIFY(rows && rows.value().size() == 1);
    QCOMPARE(rows.value()[0].temporary, temporary);
    const std::string copy = rows.value()[0].destination;
    const std::string held = parentOf(copy) + "/" + temporary;
    if (left != NamingLeft::Renamed) {
        QVERIFY(::rename(copy.c_str(), held.c_str()) == 0);
    }
    if (left == NamingLeft::Reservation) {
        QVERIFY(::unlink(held.c_str()) == 0);
    }
    if (left == NamingLeft::Reservation || left == NamingLeft::Both) {
        QVERIFY(writeFile(copy, ""));
    }
    if (after == NamingAfter::OriginalGone) {
        QVERIFY(::unlink(list.cell(ResultsList::Path, 1).c_str()) == 0);
    }
    if (after == NamingAfter::TemporaryChanged) {
        std::string other = dataOf("IMG_0001.JPG");
        other.back() = other.back() == 'x' ? 'y' : 'x'; // the same size, other bytes
        QVERIFY(writeFile(held, other));
    }
    const std::map<std::string, QByteArray> sourcesNow = filesBelow(from).named;

    const Result<UndoPlan> plan = planUndo(*journal, sorted.id);
    QVERIFY2(plan, plan ? "" : plan.reason().describe().c_str());
    QuietUndoHost undoHost;
    const Result<UndoSummary> undone = runUndo(*journal, sorted.id, undoHost);
    QVERIFY2(undone, undone ? "" : undone.reason().describe().c_str());
    const UndoSummary& summary = undone.value();
    QCOMPARE(plan.value().copiesRemoved, summary.removed);
    QCOMPARE(plan.value().kept.size(), summary.kept.size());

    // Whatever holds data in the destination afterwards is reported, under its own path.
    std::set<std::string> reported;
    for (const FailedFile& file : summary.kept) {
        reported.insert(file.failure.path);
    }
    std::size_t empties = 0;
    for (const auto& [path, entry] : takeSnapshot(disk->path())) {
        // A temporary beside its kept original holds nothing that would be lost.
        const bool spare = isTemporary(lastComponent(path)) && after != NamingAfter::OriginalGone;
        if (entry.type == 'f' && entry.size == 0) {
            ++empties;
        } else if (entry.type == 'f' && !spare) {
            QVERIFY2(reported.count(path) == 1, (path + " left and not reported").c_str());
        }
    }
    QCOMPARE(empties, std::size_t(emptyName ? 1 : 0));
    QCOMPARE(summary.sortUndone, summary.kept.empty());
    if (kept == kNothingKept || (kept == kRemovedOrPossible && summary.kept.empty())) {
        QVERIFY2(summary.kept.empty(), keptText(summary).c_str());
        QCOMPARE(summary.removed, removed);
    } else {
        QCOMPARE(summary.kept.size(), std::size_t(1));
        QCOMPARE(static_cast<int>(summary.kept[0].failure.kind),
                 kept == kRemovedOrPossible ? static_cast<int>(FailureKind::PossibleCopy) : kept);
        QCOMPARE(summary.removed, 0);
    }
    // The originals are as they were (one may have been removed above, by the test).
    COMPARE_FILES(sourcesNow, filesBelow(from).named);
}

// Two undos of one sort begun at the same moment, each in a process of its own: one takes the
// sort back, the other refuses (another undo runs) or finds nothing left to do. Every file is
// back once, and none is reported as kept.
void TestUndoAttacks::twoUndosAtOnceShareNothing() {
    FaultTree tree;
    QVERIFY(tree.valid());
    BRELK_MAKE_DISK(card, DiskKind::Tmpfs, tree.path("card"), 64);
    const std::vector<std::string> names = photoNames(1500, "DCIM");
    const ResultsList list = rowsOf(card->path(), names);
    const std::string base = tree.folder("to") + "/";
    const std::string journalPath = tree.path("state/journal.sqlite");
    const SortDone sorted = sortRecorded(journalPath, list, base, TransferMode::Move);
    QVERIFY2(sorted.id != 0, sorted.problem.c_str());

    int go[2];
    QCOMPARE(::pipe(go), 0);
    pid_t children[2] = {-1, -1};
    int answers[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        int answer[2];
        QCOMPARE(::pipe(answer), 0);
        children[i] = ::fork();
        QVERIFY(children[i] >= 0);
        if (children[i] == 0) {
            ::close(go[1]);
            ::close(answer[0]);
            ChildUndo result;
            const std::unique_ptr<SortJournal> journal = openJournal(journalPath);
            char byte = 0;
            if (journal && ::read(go[0], &byte, 1) == 1) {
                QuietUndoHost host;
                const Result<UndoSummary> undone = runUndo(*journal, sorted.id, host);
                result.ran = undone.ok();
                if (undone) {
                    result.restored = undone.value().restored;
                    result.kept = static_cast<int>(undone.value().kept.size());
                    result.sortUndone = undone.value().sortUndone;
                } else {
                    result.kind = static_cast<int>(undone.reason().kind);
                }
            }
            const bool told = ::write(answer[1], &result, sizeof result) == sizeof result;
            ::_exit(told ? 0 : 3);
        }
        ::close(answer[1]);
        answers[i] = answer[0];
    }
    ::close(go[0]);
    QCOMPARE(::write(go[1], "gg", 2), ssize_t(2));
    ::close(go[1]);
    ChildUndo results[2];
    for (int i = 0; i < 2; ++i) {
        const ssize_t got = ::read(answers[i], &results[i], sizeof results[i]);
        ::close(answers[i]);
        const std::string how = ending(children[i]);
        QVERIFY2(got == sizeof results[i] && how == "exit 0", how.c_str());
    }
    int worked = 0;
    int restored = 0;
    for (const ChildUndo& result : results) {
        const std::string text = "ran " + std::to_string(result.ran) + ", failure kind " +
                                 std::to_string(result.kind) + ", restored " +
                                 std::to_string(result.restored) + ", kept " +
                                 std::to_string(result.kept);
        if (result.ran) {
            QVERIFY2(result.kept == 0 && result.sortUndone, text.c_str());
            worked += result.restored > 0 ? 1 : 0;
            restored += result.restored;
        } else {
            QVERIFY2(result.kind == static_cast<int>(FailureKind::UndoRunning) ||
                         result.kind == static_cast<int>(FailureKind::NothingToUndo),
                     text.c_str());
        }
    }
    QCOMPARE(worked, 1);
    QCOMPARE(restored, static_cast<int>(names.size()));
    COMPARE_FILES(madeFiles(card->path(), names), filesBelow(card->path()).named);
    QVERIFY(filesBelow(base).named.empty());
    const std::unique_ptr<SortJournal> journal = openJournal(journalPath);
    QVERIFY(journal);
    QCOMPARE(stateOf(*journal, sorted.id), std::optional(SortState::Undone));
}

// The journal on a 1 MiB disk that a move of 20,000 files fills part way: the sort stops and
// says the journal can't be written (no space), and every file that left its source is known
// to the journal, so that once there is room the undo puts every one of them back.
void TestUndoAttacks::journalFullStopsTheSortWithEveryMoveKnown_data() {
    QTest::addColumn<bool>("byEndedProcess");
    // The window: the process that ran the sort is still there for its undo.
    QTest::newRow("undone by the process that sorted") << false;
    // The command line: the sort's process has ended when the undo comes.
    QTest::newRow("sorted by a process that has ended") << true;
}

void TestUndoAttacks::journalFullStopsTheSortWithEveryMoveKnown() {
    QFETCH(bool, byEndedProcess);
    if (!runningAsRoot()) {
        QSKIP("needs root to mount a tmpfs for the journal");
    }
    FaultTree tree;
    QVERIFY(tree.valid());
    QVERIFY(tree.mountTmpfs("state", "size=1m,mode=0755"));
    const std::string from = tree.folder("s");
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) {
        names.push_back(std::to_string(i) + (i % 2 == 0 ? ".jpg" : ".png"));
    }
    const ResultsList list = rowsOf(from, names);
    const std::string base = tree.folder("d") + "/";
    const std::string journalPath = tree.path("state/journal.sqlite");
    // What the sort told, in a form a child can hand to the parent.
    struct Told {
        bool ran = false;
        bool completed = false;
        std::int64_t id = 0;
        int failures = 0;
        int kind = -1; // of the first failure
        int error = 0;
        bool pathIsJournal = false;
        int reported = 0; // failures reported to the host
    };
    const auto sortAndTell = [&]() {
        Told told;
        const std::unique_ptr<SortJournal> journal = openJournal(journalPath);
        if (!journal) {
            return told;
        }
        JournaledHost host(journal.get(), TransferMode::Move);
        const Result<SortSummary> sorted = runSortRows(list, list.rowCount(), base, {}, host);
        told.ran = sorted.ok();
        if (sorted) {
            told.completed = sorted.value().completed;
            told.id = sorted.value().sortId.value_or(0);
            told.failures = static_cast<int>(sorted.value().failures.size());
            if (!sorted.value().failures.empty()) {
                const FailedFile& first = sorted.value().failures.front();
                told.kind = static_cast<int>(first.failure.kind);
                told.error = first.failure.error;
                told.pathIsJournal = first.source == journalPath;
            }
        }
        told.reported = static_cast<int>(host.failures.size());
        return told;
    };
    Told told;
    if (byEndedProcess) {
        int answer[2];
        QCOMPARE(::pipe(answer), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(answer[0]);
            const Told result = sortAndTell();
            ::_exit(::write(answer[1], &result, sizeof result) == sizeof result ? 0 : 3);
        }
        ::close(answer[1]);
        QCOMPARE(::read(answer[0], &told, sizeof told), ssize_t(sizeof told));
        ::close(answer[0]);
        QCOMPARE(ending(child), std::string("exit 0"));
    } else {
        told = sortAndTell();
    }
    QVERIFY(told.ran);
    QVERIFY(!told.completed);
    QVERIFY(told.id != 0);
    QCOMPARE(told.failures, 1);
    QCOMPARE(told.reported, 1);
    QCOMPARE(told.kind, static_cast<int>(FailureKind::JournalUnwritable));
    QCOMPARE(told.error, ENOSPC);
    QVERIFY(told.pathIsJournal);
    const std::int64_t id = told.id;
    const std::size_t stayed = namedFilesIn(from);
    const std::size_t moved = namedFilesIn(base);
    QVERIFY2(moved > 0 && stayed > 0, "the journal did not fill part way");
    QCOMPARE(moved + stayed, names.size());

    QCOMPARE(::mount("tmpfs", tree.path("state").c_str(), "tmpfs", MS_REMOUNT, "size=64m"), 0);
    const std::unique_ptr<SortJournal> journal = openJournal(journalPath);
    QVERIFY(journal);
    // The sort has ended, though its end could not be written: it runs no more.
    const std::optional<SortState> state = stateOf(*journal, id);
    QVERIFY(state.has_value());
    QVERIFY2(*state != SortState::Running, "the sort that stopped is still listed as running");
    QuietUndoHost undoHost;
    const Result<UndoSummary> undone = runUndo(*journal, id, undoHost);
    QVERIFY2(undone, undone ? "" : undone.reason().describe().c_str());
    QVERIFY2(undone.value().kept.empty(), keptText(undone.value()).c_str());
    QCOMPARE(undone.value().restored, static_cast<int>(moved));
    QVERIFY(undone.value().sortUndone);
    QCOMPARE(namedFilesIn(from), names.size());
    QCOMPARE(namedFilesIn(base), std::size_t(0));
    COMPARE_FILES(madeFiles(from, names), filesBelow(from).named);
}

// Another program holds the journal's write lock (an open write transaction), from before the
// journal is opened or from after: the journal does not open, or a sort it can't record does
// not start and moves nothing; once the lock is let go, the sort runs.
void TestUndoAttacks::lockedJournalStopsTheSortBeforeItStarts_data() {
    QTest::addColumn<bool>("openedFirst");
    QTest::newRow("locked before it is opened") << false;
    QTest::newRow("locked once it is open") << true;
}

void TestUndoAttacks::lockedJournalStopsTheSortBeforeItStarts() {
    QFETCH(bool, openedFirst);
    FaultTree tree;
    QVERIFY(tree.valid());
    const std::string from = tree.folder("from");
    const std::vector<std::string> names = photoNames(20);
    const ResultsList list = rowsOf(from, names);
    const std::string base = tree.folder("to") + "/";
    const std::string journalPath = tree.path("state/journal.sqlite");
    QVERIFY(openJournal(journalPath)); // made, then closed before the fork

    // The other program: forked while no connection of ours is open, it locks when told.
    int lock[2];
    int ready[2];
    QCOMPARE(::pipe(lock), 0);
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(lock[1]);
        ::close(ready[0]);
        char byte = 0;
        sqlite3* db = nullptr;
        if (::read(lock[0], &byte, 1) != 1 ||
            sqlite3_open_v2(journalPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
                SQLITE_OK ||
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK ||
            ::write(ready[1], &byte, 1) != 1) {
            ::_exit(2);
        }
        (void)::read(lock[0], &byte, 1); // until the parent lets go, or is gone
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(0);
    }
    ::close(lock[0]);
    ::close(ready[1]);
    std::unique_ptr<SortJournal> journal = openedFirst ? openJournal(journalPath, 300) : nullptr;
    QVERIFY(journal || !openedFirst);
    QCOMPARE(::write(lock[1], "l", 1), ssize_t(1));
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
    ::close(ready[0]);
    if (!openedFirst) {
        // A journal of this version opens beside another program's write (it is only read);
        // what it can't do is record a sort.
        journal = openJournal(journalPath, 300);
        QVERIFY(journal);
    }
    JournaledHost refusedHost(journal.get(), TransferMode::Move);
    const Result<SortSummary> refused = runSortRows(list, list.rowCount(), base, {}, refusedHost);
    QVERIFY(!refused);
    QVERIFY2(refused.reason().kind == FailureKind::JournalBusy &&
                 refused.reason().path == journalPath,
             refused.reason().describe().c_str());
    COMPARE_FILES(madeFiles(from, names), filesBelow(from).named);
    QVERIFY(takeSnapshot(base).empty());
    ::close(lock[1]);
    QCOMPARE(ending(child), std::string("exit 0"));

    JournaledHost host(journal.get(), TransferMode::Move);
    const Result<SortSummary> sorted = runSortRows(list, list.rowCount(), base, {}, host);
    QVERIFY2(sorted, sorted ? "" : sorted.reason().describe().c_str());
    QVERIFY(sorted.value().completed);
    QCOMPARE(namedFilesIn(base), names.size());
}

QTEST_GUILESS_MAIN(TestUndoAttacks)
#include "test_undo_attacks.moc"
