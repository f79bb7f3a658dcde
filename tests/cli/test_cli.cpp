// The command line as a user runs it: `brelk sort|undo|journal` started as a process, with no
// display, on fixtures in a folder of each case's own, its journal there too.
#include "tests/support/files.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/mounts.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <set>
#include <unistd.h>

using namespace brelk::testing;

namespace {

constexpr std::time_t kOctober2006 = 1161691200; // 2006-10-24 12:00 UTC
constexpr std::time_t kJanuary2007 = 1167739200; // 2007-01-02 12:00 UTC

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QStringList texts(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size()));
    }
    return list;
}

// No display, no platform plugin named: the command line must need neither.
QProcessEnvironment environmentFor(const TestTree& tree) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    environment.insert("XDG_STATE_HOME", QString::fromStdString(tree.path("state")));
    return environment;
}

void start(QProcess& program, const TestTree& tree, const std::vector<std::string>& arguments) {
    program.setProcessEnvironment(environmentFor(tree));
    program.start(BRELK_PROGRAM, texts(arguments));
}

Run runBrelk(const TestTree& tree, const std::vector<std::string>& arguments) {
    QProcess program;
    start(program, tree, arguments);
    Run run;
    if (program.waitForFinished(120000) && program.exitStatus() == QProcess::NormalExit) {
        run.exitCode = program.exitCode();
    }
    run.out = program.readAllStandardOutput();
    run.err = program.readAllStandardError();
    return run;
}

QString described(const Run& run) {
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3")
        .arg(run.exitCode)
        .arg(QString::fromUtf8(run.out), QString::fromUtf8(run.err));
}

// Every JSON line of the output, each checked to be one object.
std::vector<QJsonObject> jsonLines(const QByteArray& out) {
    std::vector<QJsonObject> objects;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qWarning("not a JSON object: %s", line.constData());
            return {};
        }
        objects.push_back(document.object());
    }
    return objects;
}

// A path as a JSON line gives it: the exact bytes when the text could not hold them.
std::string pathOf(const QJsonObject& object, const QString& key) {
    if (object.contains(key + "_base64")) {
        return QByteArray::fromBase64(object[key + "_base64"].toString().toLatin1()).toStdString();
    }
    return object[key].toString().toStdString();
}

// How many hidden temporaries and other files stand below `folder`, counted without reading.
void countNames(const std::string& folder, std::size_t& temporaries, std::size_t& named) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (entry->d_type == DT_DIR) {
            countNames(folder + "/" + name, temporaries, named);
        } else {
            ++(name.rfind(".brelk-", 0) == 0 ? temporaries : named);
        }
    }
    ::closedir(dir);
}

// The regular files below `folder`, by their paths relative to it, with their contents.
void collect(const std::string& folder, const std::string& prefix,
             std::map<std::string, std::string>& files) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = folder + "/" + name;
        if (entry->d_type == DT_DIR) {
            collect(path, prefix + name + "/", files);
        } else {
            files[prefix + name] = readFile(path);
        }
    }
    ::closedir(dir);
}

std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    collect(folder, {}, files);
    return files;
}

// The process group of each child of `parent`, read from /proc.
std::vector<pid_t> childGroups(pid_t parent) {
    std::vector<pid_t> groups;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = proc != nullptr ? ::readdir(proc) : nullptr) {
        const std::string stat = readFile(std::string("/proc/") + entry->d_name + "/stat");
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos) {
            continue;
        }
        // After the name: state, parent, process group.
        char state = 0;
        long ppid = 0;
        long group = 0;
        if (std::sscanf(stat.c_str() + end + 1, " %c %ld %ld", &state, &ppid, &group) == 3 &&
            ppid == parent) {
            groups.push_back(static_cast<pid_t>(group));
        }
    }
    if (proc != nullptr) {
        ::closedir(proc);
    }
    return groups;
}

// Two photos of 2006 and a text of 2007, one in a subfolder.
void makeSources(const TestTree& tree) {
    QVERIFY(tree.file("src/a.jpg", "photo a", kOctober2006));
    QVERIFY(tree.file("src/sub/b.txt", "text b", kJanuary2007));
    QVERIFY(tree.file("src/sub/c.JPG", "photo c", kOctober2006));
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void sortsByTheChoices_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("defaults: copy by modification date into years")
            << QStringList{} << QStringList{"2006/a.jpg", "2006/c.JPG", "2007/b.txt"};
        QTest::newRow("month numbers and days")
            << QStringList{"--month", "--day", "--layout", "month-number"}
            << QStringList{"2006/10/24/a.jpg", "2006/10/24/c.JPG", "2007/01/02/b.txt"};
        QTest::newRow("one level")
            << QStringList{"--month", "--day", "--layout=one-level"}
            << QStringList{"2006-10-24/a.jpg", "2006-10-24/c.JPG", "2007-01-02/b.txt"};
        QTest::newRow("a pattern, case ignored")
            << QStringList{"--pattern", "*.jpg"} << QStringList{"2006/a.jpg", "2006/c.JPG"};
        QTest::newRow("two patterns")
            << QStringList{"--pattern", "a.*;*.txt"} << QStringList{"2006/a.jpg", "2007/b.txt"};
    }
    void sortsByTheChoices() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        TestTree tree;
        makeSources(tree);
        std::vector<std::string> arguments = {"sort", tree.path("src"), tree.path("dest")};
        for (const QString& option : options) {
            arguments.push_back(option.toStdString());
        }
        const Run run = runBrelk(tree, arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        QStringList made;
        for (const auto& [path, data] : filesBelow(tree.path("dest"))) {
            made << QString::fromStdString(path);
        }
        QCOMPARE(made, expected);
        // A copy: the sources stay; stderr is no terminal, so no progress line was drawn.
        QCOMPARE(filesBelow(tree.path("src")).size(), std::size_t(3));
        QVERIFY2(!run.err.contains('\r'), run.err.constData());
        QVERIFY(!run.out.isEmpty()); // the summary
    }

    // A pattern that finds nothing: nothing to do, which is no failure; nothing is made.
    void nothingFoundIsNothingToDo() {
        TestTree tree;
        makeSources(tree);
        for (const char* extra : {"--json", "--dry-run"}) {
            const Run run = runBrelk(
                tree, {"sort", tree.path("src"), tree.path("dest"), "--pattern", "*.none", extra});
            QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
            QVERIFY(run.out.isEmpty());
            QVERIFY(!tree.exists("dest"));
        }
    }

    // Folders listed one after the other, the second inside the first: each file is sorted
    // once, as the window's append box lists it once.
    void aFileListedTwiceIsSortedOnce() {
        TestTree tree;
        makeSources(tree);
        const Run run = runBrelk(
            tree, {"sort", tree.path("src"), tree.path("src/sub"), tree.path("dest"), "--move"});
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        const std::map<std::string, std::string> expected = {
            {"2006/a.jpg", "photo a"}, {"2006/c.JPG", "photo c"}, {"2007/b.txt", "text b"}};
        QCOMPARE(filesBelow(tree.path("dest")), expected);
        QVERIFY(filesBelow(tree.path("src")).empty());
    }

    // The preview writes nothing and says what the sort then does, file for file, also where
    // names are taken already; --json lines parse and match the disk, names that are no UTF-8
    // included.
    void dryRunAndJsonMatchTheSort() {
        TestTree tree;
        makeSources(tree);
        const std::string odd = "\xff\xfe odd.jpg";
        QVERIFY(tree.file("src/" + odd, "odd bytes", kOctober2006));
        QVERIFY(tree.file("dest/2006/a.jpg", "another a", kOctober2006));
        const std::vector<std::string> arguments = {"sort", tree.path("src"), tree.path("dest"),
                                                    "--move", "--json"};
        std::vector<std::string> dryArguments = arguments;
        dryArguments.push_back("--dry-run");
        const Run dry = runBrelk(tree, dryArguments);
        QVERIFY2(dry.exitCode == 0, qPrintable(described(dry)));
        QCOMPARE(filesBelow(tree.path("dest")).size(), std::size_t(1)); // nothing written
        QCOMPARE(filesBelow(tree.path("src")).size(), std::size_t(4));

        const std::map<std::string, std::string> sources = filesBelow(tree.path("src"));
        const Run real = runBrelk(tree, arguments);
        QVERIFY2(real.exitCode == 0, qPrintable(described(real)));
        const std::vector<QJsonObject> planned = jsonLines(dry.out);
        const std::vector<QJsonObject> done = jsonLines(real.out);
        QCOMPARE(planned.size(), std::size_t(4));
        QCOMPARE(done.size(), planned.size());
        std::map<std::string, std::string> plannedDestinations;
        for (const QJsonObject& row : planned) {
            QCOMPARE(row["outcome"].toString(), QStringLiteral("move"));
            QVERIFY(row["reason"].isNull());
            plannedDestinations[pathOf(row, "source")] = pathOf(row, "destination");
        }
        std::set<std::string> seenOdd;
        for (const QJsonObject& row : done) {
            const std::string source = pathOf(row, "source");
            const std::string destination = pathOf(row, "destination");
            QCOMPARE(row["outcome"].toString(), QStringLiteral("moved"));
            QCOMPARE(destination, plannedDestinations[source]);
            QVERIFY(!exists(source));
            const std::string relative = source.substr(tree.path("src/").size());
            QCOMPARE(readFile(destination), sources.at(relative));
            if (relative == odd) {
                seenOdd.insert(destination);
                QVERIFY(row.contains("source_base64"));
            }
        }
        QCOMPARE(seenOdd, std::set<std::string>{tree.path("dest/2006/" + odd)});
        QCOMPARE(tree.read("dest/2006/a (2).jpg"), std::string("photo a"));
        QCOMPARE(tree.read("dest/2006/a.jpg"), std::string("another a"));
    }

    // A name that would clear the screen and break its line is shown quoted, as ls shows it;
    // --json keeps its bytes.
    void namesThatCouldRewriteTheTerminalAreQuoted() {
        TestTree tree;
        const std::string name = "a\033[2Jb\nc.jpg";
        QVERIFY(tree.file("src/" + name, "photo", kOctober2006));
        const std::string quoted = "'$'\\033''[2Jb'$'\\n''c.jpg'";
        const std::vector<std::string> arguments = {"sort", tree.path("src"), tree.path("dest")};
        std::vector<std::string> dryArguments = arguments;
        dryArguments.push_back("--dry-run");
        const Run dry = runBrelk(tree, dryArguments);
        QVERIFY2(dry.exitCode == 0, qPrintable(described(dry)));
        // Built by parts: GCC 12 warns wrongly of "'" + a temporary string (-Wrestrict).
        std::string expected = "'";
        expected += tree.path("src/a") + quoted + " -> '";
        expected += tree.path("dest/2006/a") + quoted + "\n";
        QCOMPARE(dry.out.toStdString(), expected);

        dryArguments.push_back("--json");
        const Run json = runBrelk(tree, dryArguments);
        QVERIFY2(json.exitCode == 0, qPrintable(described(json)));
        const std::vector<QJsonObject> rows = jsonLines(json.out);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(pathOf(rows[0], "source"), tree.path("src/" + name));
        QCOMPARE(pathOf(rows[0], "destination"), tree.path("dest/2006/" + name));

        const Run sorted = runBrelk(tree, arguments);
        QVERIFY2(sorted.exitCode == 0, qPrintable(described(sorted)));
        QCOMPARE(tree.read("dest/2006/" + name), std::string("photo"));
        QVERIFY(!sorted.out.contains('\033') && !sorted.err.contains('\033'));
    }

    // A move taken back by `brelk undo`, and both listed by `brelk journal`, newest first.
    void undoPutsBackAndTheJournalLists() {
        TestTree tree;
        makeSources(tree);
        const std::map<std::string, std::string> before = filesBelow(tree.path("src"));
        const Run sorted =
            runBrelk(tree, {"sort", tree.path("src"), tree.path("dest"), "--move", "--month"});
        QVERIFY2(sorted.exitCode == 0, qPrintable(described(sorted)));
        QVERIFY(filesBelow(tree.path("src")).empty());

        // Without a terminal to ask at, the newest sort is taken back only when named or
        // --yes is given: nothing is touched.
        QCOMPARE(runBrelk(tree, {"undo"}).exitCode, 2);
        QVERIFY(filesBelow(tree.path("src")).empty());
        // --dry-run says what would happen, and does nothing.
        const Run planned = runBrelk(tree, {"undo", "--dry-run"});
        QVERIFY2(planned.exitCode == 0, qPrintable(described(planned)));
        QVERIFY(filesBelow(tree.path("src")).empty());

        const Run undone = runBrelk(tree, {"undo", "--yes"});
        QVERIFY2(undone.exitCode == 0, qPrintable(described(undone)));
        QCOMPARE(filesBelow(tree.path("src")), before);
        QVERIFY(!tree.exists("dest/2006")); // the folders the sort made, removed
        // Nothing is left to take back, and a sort that isn't there is named as such.
        QCOMPARE(runBrelk(tree, {"undo", "--yes"}).exitCode, 3);
        const Run missing = runBrelk(tree, {"undo", "99"});
        QCOMPARE(missing.exitCode, 3);
        QVERIFY2(missing.err.contains("99"), qPrintable(described(missing)));

        const Run listed = runBrelk(tree, {"journal", "--json"});
        QVERIFY2(listed.exitCode == 0, qPrintable(described(listed)));
        const std::vector<QJsonObject> sorts = jsonLines(listed.out);
        QCOMPARE(sorts.size(), std::size_t(2));
        QCOMPARE(sorts[0]["kind"].toString(), QStringLiteral("undo"));
        QCOMPARE(sorts[1]["kind"].toString(), QStringLiteral("sort"));
        QCOMPARE(sorts[0]["undoes"].toInteger(), sorts[1]["id"].toInteger());
        QCOMPARE(sorts[1]["state"].toString(), QStringLiteral("undone"));
        QCOMPARE(sorts[1]["mode"].toString(), QStringLiteral("move"));
        QCOMPARE(sorts[1]["undoable"].toInt(), 0); // taken back already
        QCOMPARE(pathOf(sorts[1], "destination"), tree.path("dest/"));
        QVERIFY(!sorts[1]["choices"].toString().isEmpty());
        const Run text = runBrelk(tree, {"journal"});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(text.out.count('\n'), 2);
    }

    void badUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no destination") << QStringList{"sort", "src"};
        QTest::newRow("nothing") << QStringList{"sort"};
        QTest::newRow("unknown option") << QStringList{"sort", "src", "dest", "--frobnicate"};
        QTest::newRow("unknown rule") << QStringList{"sort", "src", "dest", "--by", "colour"};
        QTest::newRow("unknown layout") << QStringList{"sort", "src", "dest", "--layout=x"};
        QTest::newRow("value missing") << QStringList{"sort", "src", "dest", "--pattern"};
        QTest::newRow("value to a flag") << QStringList{"sort", "src", "dest", "--move=yes"};
        QTest::newRow("undo of no number") << QStringList{"undo", "last"};
        QTest::newRow("undo of two") << QStringList{"undo", "1", "2"};
        QTest::newRow("journal with an operand") << QStringList{"journal", "x"};
        QTest::newRow("journal with a sort option") << QStringList{"journal", "--move"};
    }
    void badUsage() {
        QFETCH(QStringList, arguments);
        TestTree tree;
        makeSources(tree);
        std::vector<std::string> given;
        for (const QString& argument : arguments) {
            given.push_back(argument.toStdString());
        }
        const Run run = runBrelk(tree, given);
        QVERIFY2(run.exitCode == 2, qPrintable(described(run)));
        QVERIFY(run.err.startsWith("brelk: "));
        QVERIFY(run.err.contains("--dry-run")); // the usage follows the reason
        QVERIFY(run.out.isEmpty());
        QVERIFY(!tree.exists("state/brelk")); // nothing began, not even the journal
    }

    void helpIsTheUsage() {
        TestTree tree;
        for (const char* command : {"sort", "undo", "journal"}) {
            const Run run = runBrelk(tree, {command, "--help"});
            QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
            QVERIFY(run.out.contains("--skip-identical"));
            QVERIFY(run.err.isEmpty());
        }
    }

    // A source that is not there, or a destination no file can be written to: nothing starts.
    void nothingCanStart() {
        TestTree tree;
        makeSources(tree);
        Run run =
            runBrelk(tree, {"sort", tree.path("src"), tree.path("missing"), tree.path("dest")});
        QVERIFY2(run.exitCode == 3, qPrintable(described(run)));
        QVERIFY(!tree.exists("dest"));
        QVERIFY(run.err.contains(tree.path("missing").c_str()));

        BRELK_MAKE_DISK(disk, DiskKind::Tmpfs, tree.path("disk"), 8);
        QVERIFY(runTool({findTool("mount"), "-o", "remount,ro", disk->path()}).ok());
        run = runBrelk(tree, {"sort", tree.path("src"), disk->path() + "/sorted", "--move"});
        QVERIFY2(run.exitCode == 3, qPrintable(described(run)));
        QCOMPARE(filesBelow(tree.path("src")).size(), std::size_t(3));
    }

    // A full disk stops the sort after the file that met it: one line on stderr, the summary
    // says how many were not done, --json has a line for the failed file alone, and the status
    // is a failure's, not a signal's.
    void fullDiskStopsTheSortWithOneLine_data() {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }
    void fullDiskStopsTheSortWithOneLine() {
        QFETCH(bool, json);
        TestTree tree;
        BRELK_MAKE_DISK(disk, DiskKind::Tmpfs, tree.path("disk"), 1);
        // Searched first, and past the size whose data goes to a thread: it fails on row 1.
        QVERIFY(tree.file("big/big.jpg", std::string(5u << 20, 'b'), kOctober2006));
        constexpr int kSmall = 20;
        for (int i = 0; i < kSmall; ++i) {
            QVERIFY(tree.file("small/" + std::to_string(i) + ".jpg", "x", kOctober2006));
        }
        std::vector<std::string> arguments{"sort", tree.path("big"), tree.path("small"),
                                           disk->path() + "/sorted"};
        if (json) {
            arguments.push_back("--json");
        }
        const Run run = runBrelk(tree, arguments);
        QVERIFY2(run.exitCode == 1, qPrintable(described(run)));
        QVERIFY(filesBelow(disk->path()).empty());
        QCOMPARE(filesBelow(tree.path("small")).size(), std::size_t(kSmall));
        const QByteArray summary = json ? run.err.split('\n').at(1) : run.out;
        QVERIFY2(summary.contains(
                     "1 file failed; 20 files not sorted; Sort stopped: No space left on the disk"),
                 qPrintable(described(run)));
        QCOMPARE(run.err.count('\n'), json ? 2 : 1);
        QVERIFY2(run.err.startsWith("brelk: ") && run.err.contains("big.jpg") &&
                     run.err.contains("No space left on the disk"),
                 qPrintable(described(run)));
        if (json) {
            // The journal's rows: the one that failed, and those never begun.
            const std::vector<QJsonObject> lines = jsonLines(run.out);
            QCOMPARE(lines.size(), std::size_t(kSmall + 1));
            int notDone = 0;
            for (const QJsonObject& line : lines) {
                const bool big = pathOf(line, "source").ends_with("/big.jpg");
                QCOMPARE(line["outcome"].toString(),
                         big ? QStringLiteral("failed") : QStringLiteral("not-done"));
                QCOMPARE(line["reason"].isNull(), !big);
                notDone += big ? 0 : 1;
            }
            QCOMPARE(notDone, kSmall);
        }
    }

    // SIGKILL of a copy onto exFAT (named temporaries, names by an O_EXCL reservation that a
    // rename replaces) at several points: what stands under a final name is whole, but for at
    // most the one reservation being replaced at the kill (empty), and the temporaries left are
    // of one group (1,000) at most.
    void killedCopyOntoExFatLeavesOneGroupOfTemporaries_data() {
        QTest::addColumn<int>("temporaries"); // kill once this many temporaries stand, or
        QTest::addColumn<int>("named");       // once this many files have their names
        QTest::newRow("first group written") << 300 << 0;
        QTest::newRow("names given") << 0 << 150;
        QTest::newRow("second group") << 0 << 1200;
        // Reached only when a group is written while the one before waits for its sync.
        QTest::newRow("past one group of temporaries") << 1001 << 0;
    }
    void killedCopyOntoExFatLeavesOneGroupOfTemporaries() {
        QFETCH(int, temporaries);
        QFETCH(int, named);
        TestTree tree;
        constexpr int kFiles = 2500;
        constexpr std::time_t kDay = 24 * 3600;
        std::map<std::string, std::string> sources;
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "IMG_";
            name += std::to_string(i);
            name += ".JPG";
            std::string data = name;
            data.resize(2048 + static_cast<std::size_t>(i % 7), 'j');
            // Eight day folders: names are given in several folders.
            QVERIFY(tree.file("src/" + name, data, kOctober2006 + (i % 8) * kDay));
            sources[name] = data;
        }
        BRELK_MAKE_DISK(disk, DiskKind::ExFat, tree.path("card"), 64);
        QProcess program;
        start(program, tree,
              {"sort", tree.path("src"), disk->path(), "--month", "--day", "--no-journal"});
        QVERIFY(program.waitForStarted());
        std::size_t seenTemporaries = 0;
        std::size_t seenNamed = 0;
        while (program.state() == QProcess::Running &&
               !(temporaries > 0 && seenTemporaries >= std::size_t(temporaries)) &&
               !(named > 0 && seenNamed >= std::size_t(named))) {
            seenTemporaries = 0;
            seenNamed = 0;
            countNames(disk->path(), seenTemporaries, seenNamed);
            QTest::qWait(5);
        }
        const bool killed = program.state() == QProcess::Running;
        if (killed) {
            ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
            QVERIFY(program.waitForFinished(120000));
        }
        QVERIFY2(killed || temporaries > 1000, "the sort ended before the kill");

        std::size_t left = 0;
        std::size_t empty = 0;
        std::size_t whole = 0;
        for (const auto& [path, data] : filesBelow(disk->path())) {
            const std::string name = path.substr(path.rfind('/') + 1);
            if (name.rfind(".brelk-", 0) == 0) {
                ++left;
                continue;
            }
            const auto source = sources.find(name);
            QVERIFY2(source != sources.end(), path.c_str());
            if (data.empty()) {
                ++empty;
            } else {
                QVERIFY2(data == source->second, ("not whole: " + path).c_str());
                ++whole;
            }
        }
        QVERIFY2(left <= 1000, qPrintable(QString::number(left) + " temporaries left"));
        QVERIFY2(empty <= 1, qPrintable(QString::number(empty) + " empty files under names"));
        if (!killed) {
            QCOMPARE(whole, std::size_t(kFiles));
            QCOMPARE(left, std::size_t(0));
        }
    }

    // Ctrl-C or SIGTERM in the middle of a move between disks: the group being written is
    // finished, nothing is lost, the status says which signal, and undo puts everything back.
    void aSignalStopsAMoveThatUndoTakesBack_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("status");
        QTest::newRow("SIGINT") << SIGINT << 130;
        QTest::newRow("SIGTERM") << SIGTERM << 143;
    }
    void aSignalStopsAMoveThatUndoTakesBack() {
        QFETCH(int, signal);
        QFETCH(int, status);
        TestTree tree;
        constexpr int kFiles = 3000;
        std::map<std::string, std::string> before;
        const std::string block(16 * 1024, 'x');
        for (int i = 0; i < kFiles; ++i) {
            // Appended, not "f" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
            std::string name = "f";
            name += std::to_string(i);
            name += ".dat";
            const std::string data = std::to_string(i) + block;
            QVERIFY(tree.file("src/" + name, data, kOctober2006));
            before[name] = data;
        }
        BRELK_MAKE_DISK(disk, DiskKind::Tmpfs, tree.path("disk"), 128);
        QProcess program;
        start(program, tree, {"sort", tree.path("src"), disk->path(), "--move"});
        QVERIFY(program.waitForStarted());
        // Once some files have gone, the signal.
        while (program.state() == QProcess::Running &&
               filesBelow(disk->path()).size() < std::size_t(10)) {
            QTest::qWait(1);
        }
        QVERIFY2(program.state() == QProcess::Running, "the sort ended before the signal");
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);

        const std::map<std::string, std::string> left = filesBelow(tree.path("src"));
        const std::map<std::string, std::string> moved = filesBelow(disk->path() + "/2006");
        QVERIFY(!moved.empty());
        QVERIFY(!left.empty()); // stopped before the end
        for (const auto& [name, data] : before) {
            const bool inSource = left.count(name) != 0;
            const bool inDestination = moved.count(name) != 0;
            QVERIFY2(inSource != inDestination, name.c_str());
            QCOMPARE(inSource ? left.at(name) : moved.at(name), data);
        }

        const Run undone = runBrelk(tree, {"undo", "--yes"});
        QVERIFY2(undone.exitCode == 0, qPrintable(described(undone)));
        QCOMPARE(filesBelow(tree.path("src")), before);
        QVERIFY(filesBelow(disk->path()).empty());
    }

    // Ctrl-C in a terminal signals the whole foreground group: the sort stops between files,
    // and the readers of dates taken, out of that group, read the file being sorted to its end
    // (a reader killed mid-file would send it by its modification date).
    void ctrlCInATerminalKeepsDatesTaken() {
        TestTree tree;
        constexpr std::time_t k2001 = 989064000; // 2001-05-05 12:00 UTC
        const std::string clip = media::movie("isom", media::quickTimeSeconds(k2001), 0, 16 * 1024);
        constexpr int kFiles = 1500;
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "src/clip";
            name += std::to_string(i);
            name += ".mp4";
            QVERIFY(tree.file(name, clip, kOctober2006));
        }
        BRELK_MAKE_DISK(disk, DiskKind::Tmpfs, tree.path("disk"), 128);
        QProcess program;
        // Its own process group, as a shell gives a command in the foreground.
        program.setChildProcessModifier([] { ::setpgid(0, 0); });
        start(program, tree, {"sort", tree.path("src"), disk->path(), "--by", "taken", "--move"});
        QVERIFY(program.waitForStarted());
        while (program.state() == QProcess::Running &&
               filesBelow(disk->path()).size() < std::size_t(10)) {
            QTest::qWait(1);
        }
        QVERIFY2(program.state() == QProcess::Running, "the sort ended before the signal");
        const auto pid = static_cast<pid_t>(program.processId());
        const std::vector<pid_t> readers = childGroups(pid);
        QVERIFY(!readers.empty());
        for (const pid_t group : readers) {
            QVERIFY(group != pid);
        }
        ::kill(-pid, SIGINT);
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitCode(), 130);
        QVERIFY(!tree.exists("disk/2006"));
        const std::size_t moved = filesBelow(disk->path() + "/2001").size();
        QCOMPARE(moved + filesBelow(tree.path("src")).size(), std::size_t(kFiles));
    }

    // The command line loads no widgets: its own memory map, read by itself, holds Qt Core
    // and no Qt Widgets.
    void widgetsAreNotLoaded() {
        TestTree tree;
        const Run run = runBrelk(tree, {"journal", "--debug-maps"});
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        QVERIFY(run.out.contains("libQt6Core"));
        QVERIFY(!run.out.contains("libQt6Widgets"));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
