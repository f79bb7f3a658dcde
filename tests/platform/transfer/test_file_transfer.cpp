// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/file_transfer.h"
#include "tests/support/files.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <grp.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using brelk::FailureKind;
using brelk::FailureStep;
using brelk::transferFile;
using brelk::TransferMode;
using brelk::testing::exists;
using brelk::testing::readFile;
using brelk::testing::TestTree;
using brelk::testing::writeFile;

// Both enums travel through QTest data columns, which need them known to Qt's meta-type system.
Q_DECLARE_METATYPE(TransferMode)
Q_DECLARE_METATYPE(brelk::FailureKind)

namespace {

using Names = std::vector<std::string>;

constexpr int kMiB = 1 << 20;

// The pattern repeats after 251 bytes, a prime, so it never lines up with block sizes that are
// powers of two. A shift by 8 MiB, for instance, is off by 188 within the pattern, and a chunk
// that is repeated or misplaced changes the content.
std::string content(std::size_t size, char seed) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>(seed + static_cast<char>(i % 251));
    }
    return text;
}

// Lists everything in the folder, hidden names and stray partial files included. The names are
// sorted because the iterator gives them in no defined order.
Names namesIn(const std::string& folder) {
    Names names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().native());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, so a link is described as itself and not as the file it leads to. The S_ISLNK checks
// in the tests depend on that.
struct stat statOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// Joins the names as raw bytes, so a name that isn't UTF-8 still reaches the failure message
// unchanged.
QByteArray printable(const Names& names) {
    QByteArray text;
    for (const auto& name : names) {
        text += QByteArray::fromStdString(name) + " | ";
    }
    return text;
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in; in a helper
// it would end only the helper and the test would run on. The lists must match exactly, so a
// leftover temporary file fails the check. A braced list with a comma in it needs parentheses
// around it, or the preprocessor splits it into two arguments.
#define CHECK_NAMES(folder, expected)                                                              \
    do {                                                                                           \
        Names wanted = (expected);                                                                 \
        std::sort(wanted.begin(), wanted.end());                                                   \
        const Names actual = namesIn(folder);                                                      \
        QVERIFY2(actual == wanted, printable(actual).constData());                                 \
    } while (false)

// The message of QVERIFY2 is built even when the check passes, so reason() is read only on failure.
#define CHECK_OK(result)                                                                           \
    QVERIFY2((result).ok(), (result).ok() ? "" : (result).reason().describe().c_str())

// The first check leaves the test when the result is a success, so reason() is only reached on a
// result that has one.
#define CHECK_FAILURE(result, expected)                                                            \
    do {                                                                                           \
        QVERIFY2(!(result).ok(), "succeeded where it should fail");                                \
        QVERIFY2((result).reason().kind == (expected), (result).reason().describe().c_str());      \
    } while (false)

// Counts the calls and keeps the reported values so that a test can check them after the transfer.
// It can also cancel the transfer from inside a chosen progress call.
struct RecordingObserver : brelk::TransferObserver {
    int begins = 0;
    int ends = 0;
    std::uint64_t beginBytes = 0;
    std::vector<std::uint64_t> progressDone;
    int cancelAtCall = 0; // 1-based progress call that returns false; 0 never

    void begin(const std::string&, std::uint64_t bytes) override {
        ++begins;
        beginBytes = bytes;
    }
    bool progress(std::uint64_t done, std::uint64_t) override {
        progressDone.push_back(done);
        // The call is recorded first, so the size is the 1-based number of this call. With
        // cancelAtCall at 2 the first call returns true and the second false; with 0 nothing
        // matches, as the size is at least 1 here.
        return static_cast<int>(progressDone.size()) != cancelAtCall;
    }
    void end() override { ++ends; }
};

// Two folders, "from" and "to", in a fresh temporary folder.
struct Fixture {
    // Must stay the first member: from and to are initialized from it, and members are initialized
    // in the order of their declaration.
    TestTree root;
    std::string from;
    std::string to;

    explicit Fixture(const QString& base = {})
        : root(base), from(root.folder("from")), to(root.folder("to")) {}
    std::string inRoot(const std::string& name) const { return root.path(name); }
};

// Adds two rows for each tag, such as "copy: empty" and "move: empty". The mode is streamed in
// before rest runs, so "mode" has to be the first column of the table, and rest must fill the
// others in their order.
void addModeRows(const char* tag, const std::function<void(QTestData&)>& rest) {
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
        const char* modeName = mode == TransferMode::Copy ? "copy" : "move";
        QTestData& row = QTest::addRow("%s: %s", modeName, tag) << mode;
        rest(row);
    }
}

// A folder on a different device than the temporary folder, or empty.
QString otherDeviceBase() {
    struct stat shm {};
    struct stat tmp {};
    // Differing st_dev values mean that a rename between the two folders can't work, so a move has
    // to copy and then remove. If either folder can't be examined, both are on one device or
    // /dev/shm isn't writable, the result is empty and the callers skip their row.
    if (::stat("/dev/shm", &shm) != 0 ||
        ::stat(QDir::tempPath().toLocal8Bit().constData(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0) {
        return {};
    }
    return QStringLiteral("/dev/shm");
}

// A small file system mounted for one test, unmounted at the end.
class ScratchMount {
public:
    // Mounting needs privileges, so a failure is only remembered here. The test has to ask
    // mounted() and skip itself before it relies on the mount.
    ScratchMount(const std::string& path, unsigned long flags, const char* options) : path_(path) {
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", flags, options) == 0;
    }
    // A copy would unmount the same path a second time.
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ~ScratchMount() {
        // Without a mount of its own there is nothing to undo. The lazy detach works even if
        // something still holds a file open there, so the temporary folder can be removed
        // afterwards.
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }
    bool remountReadOnly() {
        // A remount changes only the flags of the existing mount, so the files already written
        // stay in place and readable. Source and type are ignored for it and can be null.
        return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string path_;
    bool mounted_ = false;
};

} // namespace

// Runs transferFile and ensureFolder against real files in temporary folders. Tests with a _data
// partner run once for each of its rows, and each run builds its own folders, so no state passes
// from one to the next. Tests that need another device or a mount skip themselves where there is
// none.
class TestFileTransfer : public QObject {
    Q_OBJECT

private slots:
    void keepsContentModeAndTimes_data();
    void keepsContentModeAndTimes();
    void intoItsOwnFolder_data();
    void intoItsOwnFolder();
    void takenNamesAreNeverReplaced_data();
    void takenNamesAreNeverReplaced();
    void linkAtDestinationNameIsNotFollowed_data();
    void linkAtDestinationNameIsNotFollowed();
    void twoSourcesOfOneName_data();
    void twoSourcesOfOneName();
    void nonUtf8NamesSurvive_data();
    void nonUtf8NamesSurvive();
    void linkAsSource_data();
    void linkAsSource();

    void badSourcesTouchNothing_data();
    void badSourcesTouchNothing();
    void badDestinations_data();
    void badDestinations();
    void cancelLeavesNoPartialFile_data();
    void cancelLeavesNoPartialFile();
    void moveAcrossFileSystems_data();
    void moveAcrossFileSystems();
    void fullOrReadOnlyDisk_data();
    void fullOrReadOnlyDisk();
    void sourceThatCannotBeRemovedStays();
    void withoutPermission_data();
    void withoutPermission();

    void ensureFolder_data();
    void ensureFolder();
};

void TestFileTransfer::keepsContentModeAndTimes_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("permissions");

    addModeRows("empty", [](QTestData& row) { row << 0 << 0644; });
    addModeRows("4 KiB", [](QTestData& row) { row << 4096 << 0640; });
    addModeRows("read-only", [](QTestData& row) { row << 1000 << 0444; });
    addModeRows("executable", [](QTestData& row) { row << 77 << 0755; });
    // The size is 17825795 bytes: two full pieces of 8 MiB and a shorter third one.
    addModeRows("several chunks", [](QTestData& row) { row << 17 * kMiB + 3 << 0600; });
}

void TestFileTransfer::keepsContentModeAndTimes() {
    QFETCH(TransferMode, mode);
    QFETCH(int, size);
    QFETCH(int, permissions);

    Fixture fixture;
    const std::string source = fixture.from + "/photo.jpg";
    const std::string data = content(static_cast<std::size_t>(size), 'a');
    QVERIFY(writeFile(source, data, 0, static_cast<mode_t>(permissions)));
    // The first entry is the access time, the second the modification time. They differ in both
    // seconds and nanoseconds, so swapped times or times cut to whole seconds are noticed.
    const struct timespec times[2] = {{1'500'000'000, 123'456'789}, {1'400'000'000, 987'654'321}};
    // Comes after the write, which would otherwise set the modification time to now.
    QCOMPARE(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    // Taken before the transfer, because after a move the source name is gone and its inode number
    // couldn't be read any more.
    const struct stat before = statOf(source);

    RecordingObserver observer;
    const auto result = transferFile(source, fixture.to, mode, &observer);
    CHECK_OK(result);

    const std::string target = fixture.to + "/photo.jpg";
    QCOMPARE(result.value(), target);
    CHECK_NAMES(fixture.to, Names{"photo.jpg"});
    // Before reading, which may touch the access time.
    const struct stat after = statOf(target);
    QVERIFY(readFile(target) == data);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    QCOMPARE(after.st_mode & 07777, static_cast<mode_t>(permissions));
    QCOMPARE(after.st_mtim.tv_sec, times[1].tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, times[1].tv_nsec);
    QCOMPARE(after.st_atim.tv_sec, times[0].tv_sec);
    QCOMPARE(after.st_atim.tv_nsec, times[0].tv_nsec);

    QCOMPARE(observer.begins, 1);
    QCOMPARE(observer.ends, 1);
    QCOMPARE(observer.beginBytes, static_cast<std::uint64_t>(size));
    if (mode == TransferMode::Copy) {
        QVERIFY(readFile(source) == data);
        // A different inode shows that the copy is a file of its own and not a second hard link to
        // the source.
        QVERIFY(after.st_ino != before.st_ino);
        // An empty file may bring no progress call at all, and back() on an empty vector is
        // undefined.
        if (size > 0) {
            // The last report must name the whole size, and there must be at least one call for
            // each started piece of 8 MiB. For 17 MiB + 3 the division gives 2, so at least 3
            // calls; for 4096 bytes it gives 0, so at least 1.
            QCOMPARE(observer.progressDone.back(), static_cast<std::uint64_t>(size));
            QVERIFY(observer.progressDone.size() >=
                    static_cast<std::size_t>(size / (8 * kMiB) + 1));
        }
    } else {
        // Within one file system a move is a rename: the very same file.
        QVERIFY(!exists(source));
        QCOMPARE(after.st_ino, before.st_ino);
    }
}

void TestFileTransfer::intoItsOwnFolder_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QByteArray>("resultName");
    QTest::newRow("move stays put") << TransferMode::Move << QByteArray("a.jpg");
    QTest::newRow("copy gets a number") << TransferMode::Copy << QByteArray("a (2).jpg");
}

// The source already lies in the destination folder. A move then has nothing to do and must return
// the same path without adding a number, while a copy finds the name taken by its own source.
void TestFileTransfer::intoItsOwnFolder() {
    QFETCH(TransferMode, mode);
    QFETCH(QByteArray, resultName);

    Fixture fixture;
    const std::string source = fixture.to + "/a.jpg";
    QVERIFY(writeFile(source, "own"));
    // Compared again after the transfer: in both modes the original has to be the same file under
    // the same name, not a rewritten one.
    const ino_t inode = statOf(source).st_ino;
    const auto result = transferFile(source, fixture.to, mode);
    CHECK_OK(result);
    QCOMPARE(result.value(), fixture.to + "/" + resultName.toStdString());
    QCOMPARE(statOf(source).st_ino, inode);
    QCOMPARE(readFile(source), std::string("own"));
    QCOMPARE(readFile(result.value()), std::string("own"));
    CHECK_NAMES(fixture.to,
                (mode == TransferMode::Move ? Names{"a.jpg"} : Names{"a.jpg", "a (2).jpg"}));
}

// Each row gives the source name, the names already in the destination and the name the transfer
// has to choose. An entry in "taken" that ends in a slash is made as a folder.
void TestFileTransfer::takenNamesAreNeverReplaced_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArrayList>("taken");
    QTest::addColumn<QByteArray>("expected");

    const auto rows = [](const char* tag, const QByteArray& name, const QByteArrayList& taken,
                         const QByteArray& expected) {
        addModeRows(tag, [&](QTestData& row) { row << name << taken << expected; });
    };
    rows("one taken", "photo.jpg", {"photo.jpg"}, "photo (2).jpg");
    rows("two taken", "photo.jpg", {"photo.jpg", "photo (2).jpg"}, "photo (3).jpg");
    // The lowest free number counts, starting at 2, not the one after the highest: with 3 taken
    // and 2 free, the result is 2.
    rows("gap is filled", "photo.jpg", {"photo.jpg", "photo (3).jpg"}, "photo (2).jpg");
    // The leading dot doesn't start an extension, so the number goes to the very end.
    rows("hidden name", ".bashrc", {".bashrc"}, ".bashrc (2)");
    // A number in parentheses that belongs to the name is kept as it is and not counted up to
    // 2025.
    rows("number in the name", "Budget (2024).xlsx", {"Budget (2024).xlsx"},
         "Budget (2024) (2).xlsx");
    rows("taken by a folder", "notes.txt", {"notes.txt/"}, "notes (2).txt");
    // The single byte E9 followed by a dot isn't valid UTF-8. The name must pass through as bytes,
    // with the number put before the extension as usual.
    rows("not UTF-8", "caf\xe9.jpg", {"caf\xe9.jpg"}, "caf\xe9 (2).jpg");
    // 251 + 4 is 255 bytes, the longest name that common Linux file systems take. The 4 bytes of "
    // (2)" have to come out of the stem: 247 + 4 + 4 is 255 again.
    rows("255 bytes", QByteArray(251, 'a') + ".jpg", {QByteArray(251, 'a') + ".jpg"},
         QByteArray(247, 'a') + " (2).jpg");
    // Each letter takes two bytes, so the name has 250 + 4 = 254. With the number it would have
    // 258, three too many. Cutting three bytes would split a letter, so two whole letters go and
    // 246 + 4 + 4 = 254 remain.
    rows("254 bytes of Cyrillic", QByteArray("я").repeated(125) + ".jpg",
         {QByteArray("я").repeated(125) + ".jpg"}, QByteArray("я").repeated(123) + " (2).jpg");
}

void TestFileTransfer::takenNamesAreNeverReplaced() {
    QFETCH(TransferMode, mode);
    QFETCH(QByteArray, name);
    QFETCH(QByteArrayList, taken);
    QFETCH(QByteArray, expected);

    Fixture fixture;
    Names names;
    for (const QByteArray& entry : taken) {
        const std::string path = fixture.to + "/" + entry.toStdString();
        if (entry.endsWith('/')) {
            QCOMPARE(::mkdir(path.c_str(), 0755), 0);
            // The slash is only a marker in the table; a folder listing gives the name without it.
            names.push_back(entry.chopped(1).toStdString());
        } else {
            // Each old file holds its own name, so a replaced file and two files that changed
            // places would both be noticed.
            QVERIFY(writeFile(path, "old " + entry.toStdString()));
            names.push_back(entry.toStdString());
        }
    }
    const std::string source = fixture.from + "/" + name.toStdString();
    QVERIFY(writeFile(source, "new"));

    const auto result = transferFile(source, fixture.to, mode);
    CHECK_OK(result);
    QCOMPARE(QByteArray::fromStdString(result.value()),
             QByteArray::fromStdString(fixture.to) + "/" + expected);
    QCOMPARE(readFile(result.value()), std::string("new"));
    // Checks the content of the old files. For a folder the name check below has to do.
    for (const QByteArray& entry : taken) {
        if (!entry.endsWith('/')) {
            QCOMPARE(readFile(fixture.to + "/" + entry.toStdString()),
                     "old " + entry.toStdString());
        }
    }
    // The folder must hold the old names and exactly one new one, so a temporary file left behind
    // fails the test as well.
    names.push_back(expected.toStdString());
    CHECK_NAMES(fixture.to, names);
    QCOMPARE(exists(source), mode == TransferMode::Copy);
}

void TestFileTransfer::linkAtDestinationNameIsNotFollowed_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<bool>("dangling");
    // Opening the name to create it without O_EXCL would go through the dangling link and make a
    // new file where it points. With a link to an existing file, the same mistake would overwrite
    // that file.
    addModeRows("dangling link", [](QTestData& row) { row << true; });
    addModeRows("link to another file", [](QTestData& row) { row << false; });
}

void TestFileTransfer::linkAtDestinationNameIsNotFollowed() {
    QFETCH(TransferMode, mode);
    QFETCH(bool, dangling);

    Fixture fixture;
    const std::string victim = fixture.inRoot("victim.txt");
    if (!dangling) {
        QVERIFY(writeFile(victim, "precious"));
    }
    // The link takes the very name that the source would get, so the transfer has to treat it as
    // taken and go on to "a (2).txt".
    QCOMPARE(::symlink(victim.c_str(), (fixture.to + "/a.txt").c_str()), 0);
    const std::string source = fixture.from + "/a.txt";
    QVERIFY(writeFile(source, "incoming"));

    const auto result = transferFile(source, fixture.to, mode);
    CHECK_OK(result);
    QCOMPARE(result.value(), fixture.to + "/a (2).txt");
    QCOMPARE(readFile(result.value()), std::string("incoming"));
    CHECK_NAMES(fixture.to, (Names{"a (2).txt", "a.txt"}));
    // The entry must still be a link. A rename over it would leave the victim alone but put a
    // regular file here.
    QVERIFY(S_ISLNK(statOf(fixture.to + "/a.txt").st_mode));
    if (dangling) {
        QVERIFY(!exists(victim));
    } else {
        QCOMPARE(readFile(victim), std::string("precious"));
    }
}

void TestFileTransfer::twoSourcesOfOneName_data() {
    QTest::addColumn<TransferMode>("mode");
    // The mode is the only column, so there is nothing to add to the row.
    addModeRows("same name", [](QTestData&) {});
}

void TestFileTransfer::twoSourcesOfOneName() {
    QFETCH(TransferMode, mode);
    Fixture fixture;
    // A second source folder is needed because one folder can't hold two files of the same name.
    // The order of the two transfers decides which file keeps the plain name and which gets the
    // number.
    const std::string second = fixture.inRoot("second");
    QCOMPARE(::mkdir(second.c_str(), 0755), 0);
    QVERIFY(writeFile(fixture.from + "/x.jpg", "first"));
    QVERIFY(writeFile(second + "/x.jpg", "second"));

    const auto one = transferFile(fixture.from + "/x.jpg", fixture.to, mode);
    const auto two = transferFile(second + "/x.jpg", fixture.to, mode);
    CHECK_OK(one);
    CHECK_OK(two);
    CHECK_NAMES(fixture.to, (Names{"x (2).jpg", "x.jpg"}));
    QCOMPARE(readFile(fixture.to + "/x.jpg"), std::string("first"));
    QCOMPARE(readFile(fixture.to + "/x (2).jpg"), std::string("second"));
}

void TestFileTransfer::nonUtf8NamesSurvive_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QByteArray>("name");
    addModeRows("Latin-1", [](QTestData& row) { row << QByteArray("\xe9t\xe9.txt"); });
    // D0 opens a two-byte UTF-8 sequence, but a dot follows in place of its second byte.
    addModeRows("cut UTF-8 sequence", [](QTestData& row) { row << QByteArray("\xd0.txt"); });
    // FF and FE never occur in UTF-8, so no part of this name can be decoded.
    addModeRows("no extension", [](QTestData& row) { row << QByteArray("\xff\xfe"); });
}

void TestFileTransfer::nonUtf8NamesSurvive() {
    QFETCH(TransferMode, mode);
    QFETCH(QByteArray, name);
    Fixture fixture;
    const std::string source = fixture.from + "/" + name.toStdString();
    QVERIFY(writeFile(source, "data"));
    const auto result = transferFile(source, fixture.to, mode);
    CHECK_OK(result);
    // Compares bytes. A name that went through a QString on the way would come back with
    // replacement characters and fail here.
    CHECK_NAMES(fixture.to, Names{name.toStdString()});
    QCOMPARE(readFile(fixture.to + "/" + name.toStdString()), std::string("data"));
}

void TestFileTransfer::linkAsSource_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<bool>("arrivesAsLink");
    QTest::newRow("copy copies the file's content") << TransferMode::Copy << false;
    QTest::newRow("move takes the link along") << TransferMode::Move << true;
}

// The two modes differ on purpose: a copy reads through the link and leaves a regular file, while
// a move within one file system takes the link itself and leaves the file it leads to where it
// was.
void TestFileTransfer::linkAsSource() {
    QFETCH(TransferMode, mode);
    QFETCH(bool, arrivesAsLink);
    Fixture fixture;
    const std::string file = fixture.inRoot("file.txt");
    QVERIFY(writeFile(file, "content"));
    const std::string link = fixture.from + "/link.txt";
    QCOMPARE(::symlink(file.c_str(), link.c_str()), 0);

    const auto result = transferFile(link, fixture.to, mode);
    CHECK_OK(result);
    QCOMPARE(result.value(), fixture.to + "/link.txt");
    QCOMPARE(S_ISLNK(statOf(result.value()).st_mode), arrivesAsLink);
    // Reads through the link if one arrived, so after a move this also shows that the link still
    // leads to its file from the new folder.
    QCOMPARE(readFile(result.value()), std::string("content"));
    QCOMPARE(readFile(file), std::string("content"));
    QCOMPARE(exists(link), mode == TransferMode::Copy);
}

void TestFileTransfer::badSourcesTouchNothing_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<FailureKind>("reason");

    // Links are judged by what they lead to, in both modes. A move would take a link to a file
    // along as a link, yet one to a folder is refused, and a dangling one counts as not found.
    for (const auto& [kind, reason] : std::vector<std::pair<QString, FailureKind>>{
             {"empty name", FailureKind::NoFileGiven},
             {"missing", FailureKind::NotFound},
             {"folder", FailureKind::NotRegularFile},
             {"FIFO", FailureKind::NotRegularFile},
             {"socket", FailureKind::NotRegularFile},
             {"device", FailureKind::NotRegularFile},
             {"link to a folder", FailureKind::NotRegularFile},
             {"dangling link", FailureKind::NotFound},
         }) {
        // The temporary behind qPrintable lives until the end of this statement, and addModeRows
        // formats the tag and calls the lambda before that, so neither outlives what it refers to.
        addModeRows(qPrintable(kind), [&](QTestData& row) { row << kind << reason; });
    }
}

void TestFileTransfer::badSourcesTouchNothing() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, kind);
    QFETCH(FailureKind, reason);

    Fixture fixture;
    std::string source = fixture.from + "/thing";
    // There is no branch for "missing": the path is set but nothing is created there.
    if (kind == "empty name") {
        source.clear();
    } else if (kind == "folder") {
        QCOMPARE(::mkdir(source.c_str(), 0755), 0);
    } else if (kind == "FIFO") {
        QCOMPARE(::mkfifo(source.c_str(), 0644), 0);
    } else if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, so that at least one zero of the cleared array remains after the name and
        // ends it.
        QVERIFY(source.size() < sizeof address.sun_path);
        std::copy(source.begin(), source.end(), address.sun_path);
        // Binding creates the socket's entry in the folder. The entry stays after the descriptor
        // is closed, so the transfer meets a socket that nobody serves.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    } else if (kind == "device") {
        // Creating a device node needs root, so a link to an existing device stands in for one.
        QCOMPARE(::symlink("/dev/null", source.c_str()), 0);
    } else if (kind == "link to a folder") {
        QCOMPARE(::symlink(fixture.to.c_str(), source.c_str()), 0);
    } else if (kind == "dangling link") {
        QCOMPARE(::symlink((fixture.from + "/nowhere").c_str(), source.c_str()), 0);
    }
    // Remembered because some kinds have no source from the start; the check at the end asks that
    // nothing changed, not that the source exists.
    const bool existed = exists(source);

    // A transfer that waits on the FIFO is freed by opening its other end, so the test fails
    // instead of hanging.
    RecordingObserver observer;
    // The launch policy matters: a deferred call would not start on its own, and wait_for would
    // report "deferred" at once, which the check below would take for a hang.
    auto running = std::async(std::launch::async,
                              [&] { return transferFile(source, fixture.to, mode, &observer); });
    if (running.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Opening for writing releases a reader that waits in open, and closing again gives it the
        // end of the data. O_NONBLOCK keeps this open from waiting itself if there is no reader.
        const int writer = ::open(source.c_str(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
        // The thread uses source, fixture and observer by reference, so it has to finish before
        // QFAIL returns and they are destroyed.
        running.wait();
        QFAIL("the transfer blocked on its source");
    }
    const auto result = running.get();
    CHECK_FAILURE(result, reason);
    // A bad source has to be refused before the transfer is announced, so an observer never sees a
    // begin for it.
    QCOMPARE(observer.begins, 0);
    CHECK_NAMES(fixture.to, Names{});
    QCOMPARE(exists(source), existed);
}

void TestFileTransfer::badDestinations_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<FailureKind>("reason");
    addModeRows("missing folder",
                [](QTestData& row) { row << QStringLiteral("missing") << FailureKind::NotFound; });
    addModeRows("a file, not a folder",
                [](QTestData& row) { row << QStringLiteral("file") << FailureKind::NotAFolder; });
}

// For the "missing" kind nothing is created, so "sub" simply doesn't exist. In both modes the
// source has to stay as it was, even where a move was asked for.
void TestFileTransfer::badDestinations() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, kind);
    QFETCH(FailureKind, reason);
    Fixture fixture;
    const std::string source = fixture.from + "/a.jpg";
    QVERIFY(writeFile(source, "data"));
    const std::string destination = fixture.to + "/sub";
    if (kind == "file") {
        QVERIFY(writeFile(destination, "not a folder"));
    }
    const auto result = transferFile(source, destination, mode);
    CHECK_FAILURE(result, reason);
    QCOMPARE(readFile(source), std::string("data"));
}

void TestFileTransfer::cancelLeavesNoPartialFile_data() {
    QTest::addColumn<bool>("acrossFileSystems");
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<int>("cancelAtCall");
    QTest::newRow("copy, first chunk") << false << TransferMode::Copy << 1;
    QTest::newRow("copy, second chunk") << false << TransferMode::Copy << 2;
    // Moves are cancelled only across file systems. Within one, a move is a rename and has no
    // chunks between which it could stop.
    QTest::newRow("move across, first chunk") << true << TransferMode::Move << 1;
    QTest::newRow("move across, second chunk") << true << TransferMode::Move << 2;
}

void TestFileTransfer::cancelLeavesNoPartialFile() {
    QFETCH(bool, acrossFileSystems);
    QFETCH(TransferMode, mode);
    QFETCH(int, cancelAtCall);

    const QString base = acrossFileSystems ? otherDeviceBase() : QString();
    if (acrossFileSystems && base.isEmpty()) {
        QSKIP("/dev/shm is not a writable folder on another device than the temporary folder");
    }
    // Two trees: the source comes from this one, on the other device if the row asks for it, and
    // the destination from the one below, which is always in the default place.
    Fixture sources(base);
    Fixture fixture;
    const std::string source = sources.from + "/big.bin";
    // In pieces of 8 MiB the reports would come at 8, 16 and 20 MiB, so a cancel at the second
    // call still falls in the middle of the file.
    const std::string data = content(20 * kMiB, 'q');
    QVERIFY(writeFile(source, data));

    RecordingObserver observer;
    observer.cancelAtCall = cancelAtCall;
    const auto result = transferFile(source, fixture.to, mode, &observer);
    CHECK_FAILURE(result, FailureKind::Cancelled);
    // The transfer must stop at the first false: one further progress call would make the count
    // too high.
    QCOMPARE(static_cast<int>(observer.progressDone.size()), cancelAtCall);
    // A cancelled transfer still has to be closed with one end(), or an observer would wait for it
    // forever.
    QCOMPARE(observer.ends, 1);
    CHECK_NAMES(fixture.to, Names{});
    // The source must be whole after a cancelled move too, so it may not be removed before the
    // copy is complete.
    QVERIFY(readFile(source) == data);
}

void TestFileTransfer::moveAcrossFileSystems_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << "file" << 0;
    QTest::newRow("4 KiB") << "file" << 4096;
    QTest::newRow("several chunks") << "file" << 9 * kMiB;
    QTest::newRow("taken name") << "taken" << 100;
    QTest::newRow("link to a file") << "link" << 10;
}

void TestFileTransfer::moveAcrossFileSystems() {
    QFETCH(QString, kind);
    QFETCH(int, size);
    const QString base = otherDeviceBase();
    if (base.isEmpty()) {
        QSKIP("/dev/shm is not a writable folder on another device than the temporary folder");
    }
    Fixture sources(base);
    Fixture fixture;
    const std::string data = content(static_cast<std::size_t>(size), 'm');
    const std::string file = sources.from + "/clip.mov";
    // Lies outside the source folder under another name, so in the "link" row "clip.mov" itself is
    // only the link.
    const std::string linked = sources.inRoot("linked.mov");
    QVERIFY(writeFile(kind == "link" ? linked : file, data, 0, 0640));
    if (kind == "link") {
        QCOMPARE(::symlink(linked.c_str(), file.c_str()), 0);
    }
    if (kind == "taken") {
        QVERIFY(writeFile(fixture.to + "/clip.mov", "old"));
    }
    const struct timespec times[2] = {{1'600'000'000, 5}, {1'300'000'000, 999'999'999}};
    // Without following links, so the "link" row sets the times of the link itself. For a regular
    // file the flag makes no difference.
    QCOMPARE(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

    const auto result = transferFile(file, fixture.to, TransferMode::Move);
    CHECK_OK(result);
    const std::string name = kind == "taken" ? "clip (2).mov" : "clip.mov";
    QCOMPARE(result.value(), fixture.to + "/" + name);
    QVERIFY(!exists(file));
    QVERIFY(readFile(result.value()) == data);
    // Only the modification time is compared from here on, because the content was read just
    // before and that may have changed the access time.
    const struct stat after = statOf(result.value());
    QCOMPARE(S_ISLNK(after.st_mode), kind == "link");
    // Linux doesn't keep permissions of their own for links, so the mode is only compared for
    // regular files.
    if (kind != "link") {
        QCOMPARE(after.st_mode & 07777, mode_t{0640});
    }
    QCOMPARE(after.st_mtim.tv_sec, times[1].tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, times[1].tv_nsec);
    if (kind == "taken") {
        QCOMPARE(readFile(fixture.to + "/clip.mov"), std::string("old"));
        CHECK_NAMES(fixture.to, (Names{"clip (2).mov", "clip.mov"}));
    } else {
        CHECK_NAMES(fixture.to, Names{name});
    }
}

// A file of 3 MiB goes to a file system of 1 MiB, which runs full partway through the copy. In the
// read-only rows not even the first file can be created there, and the expected kind is
// NoPermission.
void TestFileTransfer::fullOrReadOnlyDisk_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<FailureKind>("reason");
    addModeRows("disk full", [](QTestData& row) { row << false << FailureKind::NoSpace; });
    addModeRows("read-only disk", [](QTestData& row) { row << true << FailureKind::NoPermission; });
}

void TestFileTransfer::fullOrReadOnlyDisk() {
    QFETCH(TransferMode, mode);
    QFETCH(bool, readOnly);
    QFETCH(FailureKind, reason);
    Fixture fixture;
    // Declared after the fixture and so destroyed before it: the unmount comes first, and then the
    // temporary folder can be deleted.
    ScratchMount disk(fixture.to, readOnly ? MS_RDONLY : 0, "size=1m");
    if (!disk.mounted()) {
        QSKIP("mounting a small tmpfs needs root (or CAP_SYS_ADMIN); run the suite as root");
    }
    const std::string source = fixture.from + "/big.bin";
    const std::string data = content(3 * kMiB, 'f');
    QVERIFY(writeFile(source, data));

    const auto result = transferFile(source, fixture.to, mode);
    CHECK_FAILURE(result, reason);
    QVERIFY(readFile(source) == data);
    // What was written before the disk ran full must be gone again, not left as a cut file under
    // the final or a temporary name.
    CHECK_NAMES(fixture.to, Names{});
}

// The copy is safe on the other disk but the source can't go: both stay and the person is told.
void TestFileTransfer::sourceThatCannotBeRemovedStays() {
    Fixture fixture;
    // With the source folder on a mount of its own, the move can't be a rename and has to copy
    // first and remove the source afterwards.
    ScratchMount disk(fixture.from, 0, "size=4m");
    if (!disk.mounted()) {
        QSKIP("mounting a tmpfs needs root (or CAP_SYS_ADMIN); run the suite as root");
    }
    const std::string source = fixture.from + "/a.jpg";
    QVERIFY(writeFile(source, "only copy"));
    // The file must be written before this. From here on it can still be read and copied, but
    // removing it fails with EROFS.
    QVERIFY(disk.remountReadOnly());

    const auto result = transferFile(source, fixture.to, TransferMode::Move);
    CHECK_FAILURE(result, FailureKind::NoPermission);
    QCOMPARE(result.reason().error, EROFS);
    // The step tells this failure apart from one during the copy: here the content has already
    // arrived.
    QCOMPARE(result.reason().step, FailureStep::RemovingSource);
    // The failure carries the path of the finished copy, not of the source, so the caller can tell
    // where the second file is.
    QCOMPARE(result.reason().path, fixture.to + "/a.jpg");
    QCOMPARE(readFile(source), std::string("only copy"));
    CHECK_NAMES(fixture.to, Names{"a.jpg"});
    QCOMPARE(readFile(fixture.to + "/a.jpg"), std::string("only copy"));
}

void TestFileTransfer::withoutPermission_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<int>("sourceFolderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("destinationMode");
    // The folder can be entered and listed but takes no new entries. Copy and move both need to
    // create one, so both must fail.
    addModeRows("destination not writable", [](QTestData& row) { row << 0777 << 0644 << 0555; });
    // Only for copy, which has to open the file. A rename needs no read permission on the file
    // itself.
    QTest::newRow("copy: source not readable") << TransferMode::Copy << 0755 << 0000 << 0777;
    QTest::newRow("move: source folder not writable") << TransferMode::Move << 0755 << 0644 << 0777;
}

// Root ignores permission bits, so as root the transfer runs in a child as "nobody".
void TestFileTransfer::withoutPermission() {
    QFETCH(TransferMode, mode);
    QFETCH(int, sourceFolderMode);
    QFETCH(int, fileMode);
    QFETCH(int, destinationMode);

    Fixture fixture;
    const std::string source = fixture.from + "/a.jpg";
    QVERIFY(writeFile(source, "data", 0, static_cast<mode_t>(fileMode)));
    // The transfer may run as another user, who has to get through the top folder of the tree to
    // reach the two folders in it.
    QCOMPARE(::chmod(fixture.root.root().c_str(), 0755), 0);
    QCOMPARE(::chmod(fixture.from.c_str(), static_cast<mode_t>(sourceFolderMode)), 0);
    QCOMPARE(::chmod(fixture.to.c_str(), static_cast<mode_t>(destinationMode)), 0);

    std::string reason;
    bool ok = false;
    if (::geteuid() != 0) {
        const auto result = transferFile(source, fixture.to, mode);
        ok = result.ok();
        reason = ok ? std::string() : result.reason().describe();
    } else {
        // The pipe brings the text of the failure from the child; its exit status says the rest: 0
        // for success, 1 for a refused transfer, 2 if it couldn't change its user, 3 if the text
        // wasn't written in full.
        int channel[2];
        QCOMPARE(::pipe(channel), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // Every path through the child ends in _exit. Returning would run the remaining tests a
        // second time and let the child's fixture delete the folders that the parent still uses.
        if (child == 0) {
            ::close(channel[0]);
            // The order matters: groups first, then the group id, the user id last. Once the user
            // id is given up, the process has no right to change the other two.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0) {
                ::_exit(2);
            }
            const auto result = transferFile(source, fixture.to, mode);
            const std::string text = result.ok() ? std::string() : result.reason().describe();
            const bool sent =
                ::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::_exit(sent ? (result.ok() ? 0 : 1) : 3);
        }
        ::close(channel[1]);
        char buffer[4096];
        // Ends when read returns 0, which needs all write ends closed; that is why the parent
        // closed its own before the loop. Reading comes before waitpid, so a child can't get stuck
        // on a full pipe while the parent waits for it.
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
            reason.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(channel[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // Statuses 2 and 3 mean that the test's own setup failed, so they must not count as a
        // refused transfer.
        QVERIFY2(WEXITSTATUS(status) <= 1, "the child could not become \"nobody\"");
        ok = WEXITSTATUS(status) == 0;
    }
    ::chmod(fixture.to.c_str(), 0755);
    ::chmod(source.c_str(), 0644);

    QVERIFY2(!ok, "succeeded without permission");
    // The child's failure comes as its description, which begins with its kind.
    QVERIFY2(reason.rfind(brelk::failureOf(FailureKind::NoPermission).describe(), 0) == 0,
             reason.c_str());
    // The file can be read here even in the row that gave it mode 0000, because both modes were
    // reset before the first check that could leave the test.
    QCOMPARE(readFile(source), std::string("data"));
    CHECK_NAMES(fixture.to, Names{});
}

// The paths are relative to a fresh temporary folder. Rows that succeed don't use "kind" and "at",
// but a row still has to fill every column.
void TestFileTransfer::ensureFolder_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<FailureKind>("kind");
    QTest::addColumn<QString>("at"); // how the failure's path ends

    QTest::newRow("new nested levels") << ""
                                       << "a/b/c" << false << FailureKind::Other << "";
    QTest::newRow("already there") << "folder a"
                                   << "a" << false << FailureKind::Other << "";
    // Empty parts between slashes are no levels of their own: "a//b/" has to lead to the same
    // folders as "a/b".
    QTest::newRow("repeated and trailing slashes") << ""
                                                   << "a//b/" << false << FailureKind::Other << "";
    QTest::newRow("through a link to a folder") << "link l to folder"
                                                << "l/x" << false << FailureKind::Other << "";
    // The failure names the level that stands in the way, "a", and not the whole path that was
    // asked for.
    QTest::newRow("a level is a file") << "file a"
                                       << "a/b" << true << FailureKind::NotAFolder << "/a";
    QTest::newRow("the folder is a file") << "file a"
                                          << "a" << true << FailureKind::NotAFolder << "/a";
    // The link exists but leads nowhere. It must be reported as no folder, and nothing may be
    // created at the place it points to.
    QTest::newRow("a level is a dangling link") << "dangling link l"
                                                << "l/x" << true << FailureKind::NotAFolder << "/l";
    // The marker is needed because an empty string in this column would give the temporary folder
    // itself, not an empty path.
    QTest::newRow("empty path") << ""
                                << "<empty>" << true << FailureKind::NoFolderGiven << "";
}

void TestFileTransfer::ensureFolder() {
    QFETCH(QString, setup);
    QFETCH(QString, path);
    QFETCH(bool, fails);
    QFETCH(FailureKind, kind);
    QFETCH(QString, at);

    QTemporaryDir root;
    const std::string base = root.path().toStdString() + "/";
    if (setup == "folder a") {
        QCOMPARE(::mkdir((base + "a").c_str(), 0755), 0);
    } else if (setup == "file a") {
        QVERIFY(writeFile(base + "a", "file"));
    } else if (setup == "link l to folder") {
        QCOMPARE(::mkdir((base + "real").c_str(), 0755), 0);
        QCOMPARE(::symlink((base + "real").c_str(), (base + "l").c_str()), 0);
    } else if (setup == "dangling link l") {
        QCOMPARE(::symlink((base + "nowhere").c_str(), (base + "l").c_str()), 0);
    }
    const std::string target = path == "<empty>" ? std::string() : base + path.toStdString();

    const brelk::Status made = brelk::ensureFolder(target);
    if (!fails) {
        CHECK_OK(made);
        // Follows links, so a folder reached through the link "l" counts as well.
        QVERIFY(std::filesystem::is_directory(target));
    } else {
        CHECK_FAILURE(made, kind);
        // Only the end is compared, as the temporary folder's name differs from run to run. An
        // empty "at" matches any path, so the row with the empty path checks nothing but the kind.
        QVERIFY2(made.reason().path.ends_with(at.toStdString()), made.reason().describe().c_str());
    }
    // A file in the way must not be replaced by a folder, whether it is a level of the path or its
    // end.
    if (setup == "file a") {
        QCOMPARE(readFile(base + "a"), std::string("file"));
    }
    if (setup == "dangling link l") {
        QVERIFY(!exists(base + "nowhere"));
    }
}

QTEST_GUILESS_MAIN(TestFileTransfer)
#include "test_file_transfer.moc"
