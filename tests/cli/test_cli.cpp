// SPDX-License-Identifier: GPL-3.0-or-later
// The command line as a user runs it: `brelk sort|undo|journal` started as a process, with no
// display, on fixtures in a folder of each case's own, its journal there too.
#include "core/destination_rules.h"
#include "tests/support/files.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/mounts.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace brelk::testing;
using brelk::DateLevels;
using brelk::FolderLayout;
using brelk::folderPreset;

namespace {

// A sanitized build's checks need descriptors of their own: UBSan tries each new virtual call's
// object by writing it to a fresh pipe, one per thread, and under a table of ten or sixteen it
// reports a false "invalid vptr" as the search's threads start.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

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
    // The texts checked are the English ones.
    environment.insert("LANGUAGE", "en");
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

// The program run through another that changes how it runs (prlimit, setpriv): `wrapper`, then
// the program and its arguments.
Run runWrapped(const TestTree& tree, const std::vector<std::string>& wrapper,
               const std::vector<std::string>& arguments,
               const QString& brelk = QStringLiteral(BRELK_PROGRAM)) {
    QProcess program;
    program.setProcessEnvironment(environmentFor(tree));
    QStringList all = texts(std::vector<std::string>(wrapper.begin() + 1, wrapper.end()));
    all << brelk << texts(arguments);
    program.start(QString::fromStdString(findTool(wrapper.front())), all);
    Run run;
    if (program.waitForFinished(300000) && program.exitStatus() == QProcess::NormalExit) {
        run.exitCode = program.exitCode();
    }
    run.out = program.readAllStandardOutput();
    run.err = program.readAllStandardError();
    return run;
}

// 3,000 files of 300 days in 100 folders, two levels below `folder`: a sort by day spreads
// them over 300 day folders, each a descriptor while files wait in it.
void makeManyFiles(const TestTree& tree, const std::string& folder) {
    for (int i = 0; i < 3000; ++i) {
        QVERIFY(tree.file(folder + "/a" + std::to_string(i / 300) + "/b" +
                              std::to_string(i / 30 % 10) + "/f" + std::to_string(i) + ".jpg",
                          "x", kOctober2006 + static_cast<std::time_t>(i % 300) * 86400));
    }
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
        QTest::newRow("files without a date taken into a folder of their own")
            << QStringList{"--by", "taken", "--month", "--undated-folder", "Без даты"}
            << QStringList{"Без даты/a.jpg", "Без даты/b.txt", "Без даты/c.JPG"};
        QTest::newRow("without that folder, by their modification date")
            << QStringList{"--by", "taken", "--month", "--layout", "month-number"}
            << QStringList{"2006/10/a.jpg", "2006/10/c.JPG", "2007/01/b.txt"};
        QTest::newRow("a folder template")
            << QStringList{"--folders", "{year}/{month}/{day}"}
            << QStringList{"2006/10/24/a.jpg", "2006/10/24/c.JPG", "2007/01/02/b.txt"};
        QTest::newRow("the source folder's name kept")
            << QStringList{"--folders={year}-{month}/{folder}"}
            << QStringList{"2006-10/src/a.jpg", "2006-10/sub/c.JPG", "2007-01/sub/b.txt"};
        QTest::newRow("a name template, the extension following")
            << QStringList{"--names", "{year}{month}{day}-{name:upper}"}
            << QStringList{"2006/20061024-A.jpg", "2006/20061024-C.JPG", "2007/20070102-B.txt"};
        QTest::newRow("a name template with its extension")
            << QStringList{"--names", "{name}_{ext:lower}"}
            << QStringList{"2006/a_jpg", "2006/c_jpg", "2007/b_txt"};
        QTest::newRow("no camera model: its fallback")
            << QStringList{"--names", "{model|Без камеры}-{folder}-{name}"}
            << QStringList{"2006/Без камеры-src-a.jpg", "2006/Без камеры-sub-c.JPG",
                           "2007/Без камеры-sub-b.txt"};
        QTest::newRow("both, under the date-taken rule")
            << QStringList{"--by",          "taken",   "--folders",
                           "{year}/{week}", "--names", "{source}-{name}"}
            << QStringList{"2006/43/modified-a.jpg", "2006/43/modified-c.JPG",
                           "2007/01/modified-b.txt"};
        QTest::newRow("a name template into the undated folder")
            << QStringList{"--by",      "taken",  "--undated-folder", "Без даты",
                           "--folders", "{year}", "--names",          "{year|0000}-{name}"}
            << QStringList{"Без даты/0000-a.jpg", "Без даты/0000-b.txt", "Без даты/0000-c.JPG"};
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

    // The camera's clock put right and the hour the day begins, on a photo's EXIF time
    // (23:30) and a name's (02:00), in the sort and its dry run alike.
    void clockShiftAndDayStart_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("as read") << QStringList{}
                                 << QStringList{"2019-07-14/IMG_20190714_020000.jpg",
                                                "2019-07-14/shot.tif"};
        QTest::newRow("an hour on: 23:30 is the next day")
            << QStringList{"--shift", "+1h"}
            << QStringList{"2019-07-14/IMG_20190714_020000.jpg", "2019-07-15/shot.tif"};
        QTest::newRow("the day starts at 03:00: 02:00 is the day before")
            << QStringList{"--day-starts", "03:00"}
            << QStringList{"2019-07-13/IMG_20190714_020000.jpg", "2019-07-14/shot.tif"};
        QTest::newRow("both, backwards")
            << QStringList{"--shift=-2h30m", "--day-starts=3:00"}
            << QStringList{"2019-07-13/IMG_20190714_020000.jpg", "2019-07-14/shot.tif"};
        QTest::newRow("a day back")
            << QStringList{"--shift", "-1d"}
            << QStringList{"2019-07-13/IMG_20190714_020000.jpg", "2019-07-13/shot.tif"};
    }
    void clockShiftAndDayStart() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        TestTree tree;
        QVERIFY(tree.file("src/shot.tif", media::tiffWithDate("2019:07:14 23:30:00", false),
                          kOctober2006));
        QVERIFY(tree.file("src/IMG_20190714_020000.jpg", "no EXIF", kOctober2006));
        std::vector<std::string> arguments = {"sort",  tree.path("src"), tree.path("dest"),
                                              "--by",  "taken",          "--month",
                                              "--day", "--layout",       "one-level"};
        for (const QString& option : options) {
            arguments.push_back(option.toStdString());
        }
        std::vector<std::string> dry = arguments;
        dry.push_back("--dry-run");
        const Run planned = runBrelk(tree, dry);
        QVERIFY2(planned.exitCode == 0, qPrintable(described(planned)));
        for (const QString& path : expected) {
            QVERIFY2(planned.out.contains(path.toUtf8()), planned.out.constData());
        }
        QVERIFY(!tree.exists("dest"));
        const Run run = runBrelk(tree, arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        QStringList made;
        for (const auto& [path, data] : filesBelow(tree.path("dest"))) {
            made << QString::fromStdString(path);
        }
        QCOMPARE(made, expected);
    }

    // The folder presets of the layouts, given as templates, make today's folders byte for byte.
    void presetsMakeTodaysFolders_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("month");
        QTest::addColumn<bool>("day");
        QTest::addColumn<int>("layout");
        const std::vector<std::pair<std::string, FolderLayout>> layouts = {
            {"month-name", FolderLayout::MonthName},
            {"month-number", FolderLayout::MonthNumber},
            {"number-and-name", FolderLayout::NumberAndName},
            {"one-level", FolderLayout::OneLevel}};
        for (const auto& [word, layout] : layouts) {
            for (const auto& [month, day] :
                 {std::pair{false, false}, {true, false}, {true, true}}) {
                QStringList options{"--layout", QString::fromStdString(word)};
                if (month) {
                    options << "--month";
                }
                if (day) {
                    options << "--day";
                }
                QTest::addRow("%s%s%s", word.c_str(), month ? " month" : "", day ? " day" : "")
                    << options << month << day << static_cast<int>(layout);
            }
        }
    }
    void presetsMakeTodaysFolders() {
        QFETCH(QStringList, options);
        QFETCH(bool, month);
        QFETCH(bool, day);
        QFETCH(int, layout);
        TestTree tree;
        makeSources(tree);
        std::vector<std::string> today = {"sort", tree.path("src"), tree.path("today")};
        for (const QString& option : options) {
            today.push_back(option.toStdString());
        }
        const Run byLayout = runBrelk(tree, today);
        QVERIFY2(byLayout.exitCode == 0, qPrintable(described(byLayout)));
        const std::string preset =
            folderPreset(DateLevels{month, day, static_cast<FolderLayout>(layout)});
        const Run byTemplate =
            runBrelk(tree, {"sort", tree.path("src"), tree.path("templated"), "--folders", preset});
        QVERIFY2(byTemplate.exitCode == 0, qPrintable(described(byTemplate)));
        QCOMPARE(filesBelow(tree.path("templated")), filesBelow(tree.path("today")));
        QCOMPARE(filesBelow(tree.path("today")).size(), std::size_t(3));
    }

    // {seq} counts the rows of the whole run, over more than one group of files and in two
    // folders; a number whose name is taken gets " (2)", the next rows keep their numbers; and
    // the dry run names every file as the sort then does.
    void sequenceOverGroupsAndATakenName() {
        TestTree tree;
        constexpr int kFiles = 1100;
        constexpr std::time_t kDay = 24 * 3600;
        std::set<std::string> contents;
        for (int i = 0; i < kFiles; ++i) {
            const std::string data = "photo " + std::to_string(i);
            // Two days, in two folders of the source.
            QVERIFY(tree.file("src/" + std::string(i % 2 == 0 ? "a/" : "b/") + "IMG_" +
                                  std::to_string(i) + ".JPG",
                              data, kOctober2006 + (i % 2) * kDay));
            contents.insert(data);
        }
        QVERIFY(tree.file("dest/2006/0001.JPG", "there before", kOctober2006));
        const std::vector<std::string> sort = {"sort",      tree.path("src"), tree.path("dest"),
                                               "--folders", "{year}",         "--names",
                                               "{seq:4}"};
        std::vector<std::string> dry = sort;
        dry.push_back("-n");
        const Run preview = runBrelk(tree, dry);
        QVERIFY2(preview.exitCode == 0, qPrintable(described(preview)));
        std::vector<std::string> verbose = sort;
        verbose.push_back("-v");
        const Run run = runBrelk(tree, verbose);
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        const auto arrows = [](const QByteArray& out) {
            std::set<QByteArray> lines;
            for (const QByteArray& line : out.split('\n')) {
                if (line.contains(" -> ")) {
                    lines.insert(line);
                }
            }
            return lines;
        };
        QCOMPARE(arrows(preview.out).size(), std::size_t(kFiles));
        QCOMPARE(arrows(run.out), arrows(preview.out));

        const std::map<std::string, std::string> made = filesBelow(tree.path("dest"));
        QCOMPARE(made.size(), std::size_t(kFiles + 1));
        QCOMPARE(made.at("2006/0001.JPG"), std::string("there before"));
        std::set<std::string> numbers;
        std::set<std::string> copied;
        for (const auto& [path, data] : made) {
            if (path == "2006/0001.JPG") {
                continue;
            }
            copied.insert(data);
            numbers.insert(path);
        }
        QCOMPARE(copied, contents);
        std::set<std::string> expected = {"2006/0001 (2).JPG"};
        for (int seq = 2; seq <= kFiles; ++seq) {
            char name[16];
            std::snprintf(name, sizeof name, "2006/%04d.JPG", seq);
            expected.insert(name);
        }
        QCOMPARE(numbers.size(), std::size_t(kFiles));
        QCOMPARE(numbers, expected);
    }

    // A name or folder the template makes too long for the disk fails that file with its
    // reason; the others are sorted. Undo puts the files moved back under their own names.
    void aNameTooLongFailsItsFile_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a name") << "--names"
                                << QStringList{"2006/aaa.jpg", "2006/ccc.JPG", "2007/bbb.txt"};
        QTest::newRow("a folder") << "--folders"
                                  << QStringList{"aaa/a.jpg", "bbb/b.txt", "ccc/c.JPG"};
    }
    void aNameTooLongFailsItsFile() {
        QFETCH(QString, option);
        QFETCH(QStringList, expected);
        TestTree tree;
        makeSources(tree);
        const std::string longName(100, 'x');
        QVERIFY(tree.file("src/" + longName + ".jpg", "long", kOctober2006));
        const Run run = runBrelk(tree, {"sort", tree.path("src"), tree.path("dest"), "--move",
                                        option.toStdString(), "{name}{name}{name}"});
        QVERIFY2(run.exitCode == 1, qPrintable(described(run)));
        QVERIFY2(run.err.contains(longName.c_str()), qPrintable(described(run)));
        QVERIFY2(run.err.contains("too long"), qPrintable(described(run)));
        QStringList made;
        for (const auto& [path, data] : filesBelow(tree.path("dest"))) {
            made << QString::fromStdString(path);
        }
        QCOMPARE(made, expected);
        QCOMPARE(filesBelow(tree.path("src")).size(), std::size_t(1));
        const Run undo = runBrelk(tree, {"undo", "--yes"});
        QVERIFY2(undo.exitCode == 0, qPrintable(described(undo)));
        QCOMPARE(filesBelow(tree.path("dest")).size(), std::size_t(0));
        const std::map<std::string, std::string> back = filesBelow(tree.path("src"));
        QCOMPARE(back.size(), std::size_t(4));
        QCOMPARE(back.at("a.jpg"), std::string("photo a"));
        QCOMPARE(back.at("sub/b.txt"), std::string("text b"));
        QCOMPARE(back.at("sub/c.JPG"), std::string("photo c"));
    }

    // A file moved into the folder that holds it already gets the name template's name there,
    // as the dry run says; the journal names the templates, and undo gives the old name back.
    // Without a name template it stays as it is.
    void aFileThatStaysGetsItsTemplateName() {
        TestTree tree;
        QVERIFY(tree.file("dest/2006/a.jpg", "photo a", kOctober2006));
        QVERIFY(tree.file("dest/2006/b.txt", "text b", kOctober2006));
        const std::vector<std::string> sort = {
            "sort",      tree.path("dest"), tree.path("dest"), "--move",
            "--folders", "{year}",          "--names",         "{year}{month}{day}-{name}"};
        std::vector<std::string> dry = sort;
        dry.push_back("-n");
        const Run preview = runBrelk(tree, dry);
        QVERIFY2(preview.exitCode == 0, qPrintable(described(preview)));
        QVERIFY2(preview.out.contains("2006/20061024-a.jpg"), qPrintable(described(preview)));
        QVERIFY2(!preview.out.contains("stays"), qPrintable(described(preview)));
        const Run run = runBrelk(tree, sort);
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        const std::map<std::string, std::string> renamed = {{"2006/20061024-a.jpg", "photo a"},
                                                            {"2006/20061024-b.txt", "text b"}};
        QCOMPARE(filesBelow(tree.path("dest")), renamed);

        const Run listed = runBrelk(tree, {"journal", "--json"});
        QVERIFY2(listed.exitCode == 0, qPrintable(described(listed)));
        const std::vector<QJsonObject> sorts = jsonLines(listed.out);
        QCOMPARE(sorts.size(), std::size_t(1));
        const QString choices = sorts[0]["choices"].toString();
        QVERIFY2(choices.contains(QStringLiteral("folders “{year}”")), qPrintable(choices));
        QVERIFY2(choices.contains(QStringLiteral("names “{year}{month}{day}-{name}”")),
                 qPrintable(choices));

        const Run undone = runBrelk(tree, {"undo", "--yes"});
        QVERIFY2(undone.exitCode == 0, qPrintable(described(undone)));
        const std::map<std::string, std::string> back = {{"2006/a.jpg", "photo a"},
                                                         {"2006/b.txt", "text b"}};
        QCOMPARE(filesBelow(tree.path("dest")), back);

        const Run kept = runBrelk(
            tree, {"sort", tree.path("dest"), tree.path("dest"), "--move", "--folders", "{year}"});
        QVERIFY2(kept.exitCode == 0, qPrintable(described(kept)));
        QCOMPARE(filesBelow(tree.path("dest")), back);
    }

    // Files that have the template's name or one of its "(n)" names already keep them, also
    // when identical; another is renamed into the series, never taken for its own twin.
    void filesNamedByTheTemplateStay() {
        TestTree tree;
        QVERIFY(tree.file("dest/2006/a.jpg", "same", kOctober2006));
        QVERIFY(tree.file("dest/2006/a (2).jpg", "same", kOctober2006));
        QVERIFY(tree.file("dest/2006/a (3).jpg", "other", kOctober2006));
        std::map<std::string, std::string> expected = filesBelow(tree.path("dest"));
        QVERIFY(tree.file("dest/2006/b.jpg", "bee", kOctober2006));
        expected["2006/a (4).jpg"] = "bee";
        const std::vector<std::string> sort = {"sort",   tree.path("dest"),  tree.path("dest"),
                                               "--move", "--skip-identical", "--folders",
                                               "{year}", "--names",          "a"};
        std::vector<std::string> dry = sort;
        dry.push_back("-n");
        const Run preview = runBrelk(tree, dry);
        QVERIFY2(preview.exitCode == 0, qPrintable(described(preview)));
        QCOMPARE(preview.out.count("(stays where it is)"), 3);
        QVERIFY2(preview.out.contains("b.jpg -> " + tree.path("dest/2006/a (4).jpg")),
                 qPrintable(described(preview)));
        const Run run = runBrelk(tree, sort);
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        QCOMPARE(filesBelow(tree.path("dest")), expected);
    }

    // An identical twin under the name template's name is skipped by a move as by a copy, as
    // the dry run says.
    void aTwinUnderTheTemplatesNameIsSkipped_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("copy") << "--copy";
        QTest::newRow("move") << "--move";
    }
    void aTwinUnderTheTemplatesNameIsSkipped() {
        QFETCH(QString, mode);
        TestTree tree;
        QVERIFY(tree.file("src/a.jpg", "same", kOctober2006));
        QVERIFY(tree.file("dest/2006/N.jpg", "same", kOctober2006));
        const std::vector<std::string> sort = {"sort",
                                               tree.path("src"),
                                               tree.path("dest"),
                                               mode.toStdString(),
                                               "--skip-identical",
                                               "--folders",
                                               "{year}",
                                               "--names",
                                               "N"};
        std::vector<std::string> dry = sort;
        dry.push_back("-n");
        const Run preview = runBrelk(tree, dry);
        QVERIFY2(preview.out.contains("identical"), qPrintable(described(preview)));
        const Run run = runBrelk(tree, sort);
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        const std::map<std::string, std::string> one = {{"2006/N.jpg", "same"}};
        QCOMPARE(filesBelow(tree.path("dest")), one);
    }

    // Files and folders both as sources, a file listed as itself whatever the pattern, and
    // names left out by --exclude (files and whole folders), also among the files named.
    void sourcesAndExcludes_data() {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a file as itself")
            << QStringList{"src/a.jpg"} << QStringList{} << QStringList{"2006/a.jpg"};
        QTest::newRow("files of one folder, as a shell's wildcard gives them")
            << QStringList{"src/sub/b.txt", "src/sub/c.JPG"} << QStringList{}
            << QStringList{"2006/c.JPG", "2007/b.txt"};
        QTest::newRow("a file and a folder")
            << QStringList{"src/a.jpg", "src/sub"} << QStringList{}
            << QStringList{"2006/a.jpg", "2006/c.JPG", "2007/b.txt"};
        QTest::newRow("a file whatever the pattern")
            << QStringList{"src/sub/b.txt", "src"} << QStringList{"--pattern", "*.jpg"}
            << QStringList{"2006/a.jpg", "2006/c.JPG", "2007/b.txt"};
        QTest::newRow("an excluded name") << QStringList{"src"} << QStringList{"--exclude", "*.TXT"}
                                          << QStringList{"2006/a.jpg", "2006/c.JPG"};
        QTest::newRow("an excluded folder")
            << QStringList{"src"} << QStringList{"--exclude=sub"} << QStringList{"2006/a.jpg"};
        QTest::newRow("excludes repeated and joined")
            << QStringList{"src"} << QStringList{"--exclude", "a.*", "--exclude", "*.txt;x"}
            << QStringList{"2006/c.JPG"};
        QTest::newRow("an excluded file named")
            << QStringList{"src/a.jpg", "src/sub"} << QStringList{"--exclude", "a.jpg"}
            << QStringList{"2006/c.JPG", "2007/b.txt"};
    }
    void sourcesAndExcludes() {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        TestTree tree;
        makeSources(tree);
        std::vector<std::string> arguments = {"sort"};
        for (const QString& source : sources) {
            arguments.push_back(tree.path(source.toStdString()));
        }
        arguments.push_back(tree.path("dest"));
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
    }

    // -n is --dry-run: the files one per line, then a summary line; nothing is written. With
    // --json the lines are JSON and the summary goes to standard error.
    void dryRunEndsWithASummary_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("-n") << "-n";
        QTest::newRow("--dry-run") << "--dry-run";
    }
    void dryRunEndsWithASummary() {
        QFETCH(QString, option);
        TestTree tree;
        makeSources(tree);
        QVERIFY(tree.file("dest/2006/a.jpg", "photo a", kOctober2006)); // an identical twin
        const Run run = runBrelk(tree, {"sort", tree.path("src"), tree.path("dest"),
                                        option.toStdString(), "--skip-identical", "--move"});
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.last(), QByteArray("Preview, nothing written: 2 to move, 1 identical to "
                                          "skip, 0 staying where they are, 0 failing"));
        QCOMPARE(filesBelow(tree.path("src")).size(), std::size_t(3));
        QCOMPARE(filesBelow(tree.path("dest")).size(), std::size_t(1));

        const Run json = runBrelk(
            tree, {"sort", tree.path("src"), tree.path("dest"), option.toStdString(), "--json"});
        QVERIFY2(json.exitCode == 0, qPrintable(described(json)));
        QCOMPARE(jsonLines(json.out).size(), std::size_t(3));
        QVERIFY(json.err.startsWith("Preview, nothing written: 3 to copy"));
    }

    // -v and --verbose: after the sort, each file's outcome as the journal holds it, then the
    // summary.
    void verboseTellsEachFile_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("-v") << "-v";
        QTest::newRow("--verbose") << "--verbose";
    }
    void verboseTellsEachFile() {
        QFETCH(QString, option);
        TestTree tree;
        makeSources(tree);
        QVERIFY(tree.file("dest/2006/a.jpg", "photo a", kOctober2006));
        const Run run = runBrelk(tree, {"sort", tree.path("src"), tree.path("dest"),
                                        option.toStdString(), "--skip-identical"});
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        const QString out = QString::fromUtf8(run.out);
        const auto arrow = [&](const std::string& from, const std::string& to) {
            return QString::fromStdString(tree.path(from) + " -> " + tree.path(to));
        };
        QVERIFY2(out.contains(arrow("src/sub/b.txt", "dest/2007/b.txt") + "\n"), qPrintable(out));
        QVERIFY2(out.contains(arrow("src/sub/c.JPG", "dest/2006/c.JPG") + "\n"), qPrintable(out));
        QVERIFY2(out.contains(arrow("src/a.jpg", "dest/2006/a.jpg") +
                              " (skipped: an identical file is there already)\n"),
                 qPrintable(out));
        QCOMPARE(run.out.count('\n'), 4); // and the summary
        // The sort's number is told before its files, so that a sort killed on the way can be
        // taken back by it.
        const Run listed = runBrelk(tree, {"journal"});
        QVERIFY2(listed.exitCode == 0, qPrintable(described(listed)));
        const QRegularExpression told("Sort (\\d+) is being recorded in the journal; to undo "
                                      "it: brelk undo \\1\n");
        const QRegularExpressionMatch number = told.match(QString::fromUtf8(run.err));
        QVERIFY2(number.hasMatch(), qPrintable(described(run)));
        QVERIFY2(QString::fromUtf8(listed.out).startsWith(number.captured(1) + "\t"),
                 qPrintable(described(listed)));

        // Without it, the summary alone.
        const Run quiet = runBrelk(tree, {"sort", tree.path("src"), tree.path("dest2")});
        QVERIFY2(quiet.exitCode == 0, qPrintable(described(quiet)));
        QCOMPARE(quiet.out.count('\n'), 1);
    }

    // A pattern that finds nothing: nothing to do, which is no failure; nothing is made.
    void nothingFoundIsNothingToDo() {
        TestTree tree;
        makeSources(tree);
        const std::vector<std::string> none = {"sort", tree.path("src"), tree.path("dest"),
                                               "--pattern", "*.none"};
        std::vector<std::string> arguments = none;
        arguments.push_back("--json");
        Run run = runBrelk(tree, arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        QVERIFY(run.out.isEmpty());
        QVERIFY(!tree.exists("dest"));
        arguments = none;
        arguments.push_back("--dry-run");
        run = runBrelk(tree, arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        QCOMPARE(run.out, QByteArray("Preview, nothing written: 0 to copy, 0 identical to skip, 0 "
                                     "staying where they are, 0 failing\n"));
        QVERIFY(!tree.exists("dest"));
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

    // A dry run plans each row as the search lists it: over several sources, a name the first
    // source's rows took is numbered in the second's, a file listed again is planned once, and
    // the lines say what the sort then does.
    void dryRunOverSeveralSourcesMatchesTheSort() {
        TestTree tree;
        QVERIFY(tree.file("one/x.jpg", "first x", kOctober2006));
        QVERIFY(tree.file("one/in/y.jpg", "first y", kOctober2006));
        QVERIFY(tree.file("two/x.jpg", "second x", kOctober2006));
        QVERIFY(tree.file("two/y.jpg", "second y", kOctober2006));
        const std::vector<std::string> arguments = {"sort", tree.path("one"), tree.path("two"),
                                                    tree.path("one/in"), tree.path("dest")};
        std::vector<std::string> dryArguments = arguments;
        dryArguments.push_back("--dry-run");
        const Run dry = runBrelk(tree, dryArguments);
        QVERIFY2(dry.exitCode == 0, qPrintable(described(dry)));
        QVERIFY(!tree.exists("dest"));
        QList<QByteArray> lines = dry.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.takeLast(), QByteArray("Preview, nothing written: 4 to copy, 0 identical "
                                              "to skip, 0 staying where they are, 0 failing"));
        const auto line = [&](const std::string& from, const std::string& to) {
            return QByteArray::fromStdString(tree.path(from) + " -> " + tree.path(to));
        };
        std::sort(lines.begin(), lines.end());
        QList<QByteArray> expected{
            line("one/in/y.jpg", "dest/2006/y.jpg"), line("one/x.jpg", "dest/2006/x.jpg"),
            line("two/x.jpg", "dest/2006/x (2).jpg"), line("two/y.jpg", "dest/2006/y (2).jpg")};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(lines, expected);

        const Run real = runBrelk(tree, arguments);
        QVERIFY2(real.exitCode == 0, qPrintable(described(real)));
        const std::map<std::string, std::string> sorted = {{"2006/x.jpg", "first x"},
                                                           {"2006/x (2).jpg", "second x"},
                                                           {"2006/y.jpg", "first y"},
                                                           {"2006/y (2).jpg", "second y"}};
        QCOMPARE(filesBelow(tree.path("dest")), sorted);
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

    // --skip-clutter: a card's leftovers stay where they are, the preview says so, and the
    // sort counts them; without it they are sorted as any file.
    void cardClutterIsLeftOnTheCard() {
        TestTree tree;
        QVERIFY(tree.file("src/DCIM/IMG_0001.JPG", "photo", kOctober2006));
        QVERIFY(tree.file("src/DCIM/._IMG_0001.JPG", "fork", kOctober2006));
        QVERIFY(tree.file("src/.DS_Store", "index", kOctober2006));
        const std::vector<std::string> arguments = {"sort", tree.path("src"), tree.path("dest"),
                                                    "--move", "--skip-clutter"};
        std::vector<std::string> dryArguments = arguments;
        dryArguments.push_back("--dry-run");
        dryArguments.push_back("--json");
        const Run dry = runBrelk(tree, dryArguments);
        QVERIFY2(dry.exitCode == 0, qPrintable(described(dry)));
        std::map<std::string, QString> outcomes;
        for (const QJsonObject& row : jsonLines(dry.out)) {
            outcomes[pathOf(row, "source").substr(tree.path("src/").size())] =
                row["outcome"].toString();
            QVERIFY(row["reason"].isNull());
        }
        const std::map<std::string, QString> expected = {{".DS_Store", "clutter"},
                                                         {"DCIM/._IMG_0001.JPG", "clutter"},
                                                         {"DCIM/IMG_0001.JPG", "move"}};
        QCOMPARE(outcomes, expected);

        const Run real = runBrelk(tree, arguments);
        QVERIFY2(real.exitCode == 0, qPrintable(described(real)));
        const std::map<std::string, std::string> sorted = {{"2006/IMG_0001.JPG", "photo"}};
        QCOMPARE(filesBelow(tree.path("dest")), sorted);
        const std::map<std::string, std::string> left = {{".DS_Store", "index"},
                                                         {"DCIM/._IMG_0001.JPG", "fork"}};
        QCOMPARE(filesBelow(tree.path("src")), left);

        const Run plain = runBrelk(tree, {"sort", tree.path("src"), tree.path("plain")});
        QVERIFY2(plain.exitCode == 0, qPrintable(described(plain)));
        QCOMPARE(filesBelow(tree.path("plain")).size(), std::size_t(2));
    }

    // --companions on a card: sidecars in both spellings, a Live Photo, a RAW with its JPEG twin
    // listed before it, a sidecar without its photo. Each companion goes where its primary
    // goes, by the primary's date (a RAW without one by its sidecar's), the preview saying so as
    // the sort does; without --companions each file goes by its own date.
    void companionsGoWithTheirPhoto() {
        TestTree tree;
        const std::string card = "src/DCIM/100CANON/";
        const std::string xmp2015 =
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
            "xmp:CreateDate=\"2015-08-09T10:11:12\"/></rdf:RDF></x:xmpmeta>";
        const std::string tiff2012 = media::tiffWithDate("2012:09:10 20:52:00", false);
        constexpr std::time_t k2001 = 989064000; // 2001-05-05 12:00 UTC
        const std::map<std::string, std::pair<std::string, std::time_t>> files = {
            {"IMG_0003.TIF", {tiff2012, kOctober2006}},
            {"IMG_0003.xmp", {"sidecar", kJanuary2007}},
            {"IMG_0005.TIF", {tiff2012, kOctober2006}},
            {"IMG_0005.TIF.XMP", {"sidecar", kJanuary2007}},
            {"IMG_0100.HEIC", {"no date", kOctober2006}},
            {"IMG_0100.MOV", {media::movie("qt  ", media::quickTimeSeconds(k2001)), kJanuary2007}},
            {"P1000001.JPG", {tiff2012, kJanuary2007}},
            {"P1000001.RW2", {"no date", kOctober2006}},
            {"P1000001.xmp", {xmp2015, kJanuary2007}},
            {"IMG_0009.xmp", {"sidecar", kJanuary2007}}};
        for (const auto& [name, file] : files) {
            QVERIFY(tree.file(card + name, file.first, file.second));
        }
        // The primary's name is taken where it goes; its sidecar goes to that folder all the same.
        QVERIFY(tree.file("dest/2012/IMG_0005.TIF", "another photo"));
        const std::map<std::string, std::string> expected = {
            {"IMG_0003.TIF", "2012"},     {"IMG_0003.xmp", "2012"},  {"IMG_0005.TIF", "2012"},
            {"IMG_0005.TIF.XMP", "2012"}, {"IMG_0100.HEIC", "2006"}, {"IMG_0100.MOV", "2006"},
            {"P1000001.JPG", "2015"},     {"P1000001.RW2", "2015"},  {"P1000001.xmp", "2015"},
            {"IMG_0009.xmp", "2007"}};
        const std::map<std::string, std::string> companionOf = {
            {"IMG_0003.xmp", "IMG_0003.TIF"},
            {"IMG_0005.TIF.XMP", "IMG_0005.TIF"},
            {"IMG_0100.MOV", "IMG_0100.HEIC"},
            {"P1000001.JPG", "P1000001.RW2"},
            {"P1000001.xmp", "P1000001.RW2"}};
        const std::vector<std::string> arguments = {"sort",   tree.path("src"), tree.path("dest"),
                                                    "--by",   "taken",          "--companions",
                                                    "--move", "--json"};
        const auto nameOf = [](const std::string& path) {
            return path.substr(path.rfind('/') + 1);
        };
        std::map<std::string, std::string> planned;
        for (const bool dry : {true, false}) {
            std::vector<std::string> run = arguments;
            if (dry) {
                run.push_back("--dry-run");
            }
            const Run sorted = runBrelk(tree, run);
            QVERIFY2(sorted.exitCode == 0, qPrintable(described(sorted)));
            std::map<std::string, std::string> years;
            std::map<std::string, std::string> companions;
            for (const QJsonObject& line : jsonLines(sorted.out)) {
                const std::string source = nameOf(pathOf(line, "source"));
                const std::string destination = pathOf(line, "destination");
                years[source] = destination.substr(tree.path("dest/").size(), 4);
                if (dry) {
                    planned[source] = destination;
                    if (line.contains("companion_of")) {
                        companions[source] = nameOf(pathOf(line, "companion_of"));
                    }
                } else {
                    QCOMPARE(destination, planned[source]);
                }
            }
            QCOMPARE(years, expected);
            if (dry) {
                QCOMPARE(companions, companionOf);
            }
        }
        QCOMPARE(tree.read("dest/2012/IMG_0005 (2).TIF"), tiff2012);
        QCOMPARE(tree.read("dest/2012/IMG_0005.TIF"), std::string("another photo"));
        QCOMPARE(tree.read("dest/2015/P1000001.xmp"), xmp2015);
        QVERIFY(filesBelow(tree.path("src")).empty());

        // The preview's text names the photo a companion goes with.
        for (const auto& [name, file] : files) {
            QVERIFY(tree.file(card + name, file.first, file.second));
        }
        const Run text = runBrelk(tree, {"sort", tree.path("src"), tree.path("text"), "--by",
                                         "taken", "--companions", "--dry-run"});
        QVERIFY2(text.exitCode == 0, qPrintable(described(text)));
        QVERIFY2(text.out.contains("/text/2015/P1000001.JPG (companion of P1000001.RW2)\n"),
                 qPrintable(described(text)));
        // Without --companions each goes by its own dates.
        const Run apart =
            runBrelk(tree, {"sort", tree.path("src"), tree.path("apart"), "--by", "taken"});
        QVERIFY2(apart.exitCode == 0, qPrintable(described(apart)));
        QVERIFY(tree.exists("apart/2007/IMG_0003.xmp"));
        QVERIFY(tree.exists("apart/2012/P1000001.JPG"));
        QVERIFY(tree.exists("apart/2006/P1000001.RW2"));
        QVERIFY(tree.exists("apart/2001/IMG_0100.MOV"));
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
        // Its line, then the summary line.
        QCOMPARE(dry.out.toStdString().substr(0, expected.size()), expected);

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
        QTest::newRow("-v to undo") << QStringList{"undo", "-v"};
        QTest::newRow("-v to journal") << QStringList{"journal", "-v"};
        QTest::newRow("an exclude without its pattern")
            << QStringList{"sort", "src", "dest", "--exclude"};
        QTest::newRow("an undated folder out of the destination")
            << QStringList{"sort", "src", "dest", "--by=taken", "--undated-folder", ".."};
        QTest::newRow("an undated folder of two levels")
            << QStringList{"sort", "src", "dest", "--by=taken", "--undated-folder=a/b"};
        QTest::newRow("an undated folder by modification date")
            << QStringList{"sort", "src", "dest", "--undated-folder", "undated"};
        QTest::newRow("a shift of no unit")
            << QStringList{"sort", "src", "dest", "--by=taken", "--shift", "5"};
        QTest::newRow("a shift out of order")
            << QStringList{"sort", "src", "dest", "--by=taken", "--shift=1h2d"};
        QTest::newRow("a day start past midnight")
            << QStringList{"sort", "src", "dest", "--by=taken", "--day-starts", "24:00"};
        QTest::newRow("a day start without minutes")
            << QStringList{"sort", "src", "dest", "--by=taken", "--day-starts=3"};
        QTest::newRow("a shift by modification date")
            << QStringList{"sort", "src", "dest", "--shift", "+1h"};
        QTest::newRow("a folder template of an unknown field")
            << QStringList{"sort", "src", "dest", "--folders", "{year}/{colour}"};
        QTest::newRow("an absolute folder template")
            << QStringList{"sort", "src", "dest", "--folders=/{year}"};
        QTest::newRow("a folder template out of the destination")
            << QStringList{"sort", "src", "dest", "--folders", "{year}/.."};
        QTest::newRow("a name template with a separator")
            << QStringList{"sort", "src", "dest", "--names", "{year}/{name}"};
        QTest::newRow("a name template that may be empty")
            << QStringList{"sort", "src", "dest", "--names", "{model}"};
        QTest::newRow("a name template unclosed")
            << QStringList{"sort", "src", "dest", "--names", "{name"};
        QTest::newRow("a template without its text")
            << QStringList{"sort", "src", "dest", "--names"};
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
        // What is wrong in one line, then where the usage is: not the whole usage.
        const QList<QByteArray> lines = run.err.split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("brelk: "));
        QCOMPARE(lines[1], QByteArray("Try 'brelk --help' for more information."));
        QVERIFY(lines[2].isEmpty());
        QVERIFY(run.out.isEmpty());
        QVERIFY(!tree.exists("state/brelk")); // nothing began, not even the journal
    }

    // The one line names what is wrong.
    void aUsageErrorSaysWhat_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << QStringList{"sort"}
                                 << "brelk: no source and no destination folder given";
        QTest::newRow("no destination")
            << QStringList{"sort", "card"} << "brelk: no destination folder given after “card”";
        QTest::newRow("unknown option")
            << QStringList{"sort", "a", "b", "-x"} << "brelk: unknown option '-x'";
        QTest::newRow("unknown rule") << QStringList{"sort", "a", "b", "--by=colour"}
                                      << "brelk: invalid value “colour” for “--by”";
        QTest::newRow("a template's fault and where")
            << QStringList{"sort", "a", "b", "--folders", "{year}/{colour}"}
            << "brelk: template “{year}/{colour}” for “--folders”: unknown field (character 8)";
        QTest::newRow("a width given to a text")
            << QStringList{"sort", "a", "b", "--names={name:3}"}
            << "brelk: template “{name:3}” for “--names”: invalid width (character 1)";
    }
    void aUsageErrorSaysWhat() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        TestTree tree;
        std::vector<std::string> given;
        for (const QString& argument : arguments) {
            given.push_back(argument.toStdString());
        }
        const Run run = runBrelk(tree, given);
        QVERIFY2(run.exitCode == 2, qPrintable(described(run)));
        QCOMPARE(QString::fromUtf8(run.err.split('\n').first()), line);
    }

    // A source that is missing or no folder and no file: one line that says so; nothing starts.
    void aSourceRefused_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "nosuch"
                                 << "no such folder or file";
        QTest::newRow("below a file") << "src/a.jpg/x"
                                      << "no such folder or file";
        QTest::newRow("a FIFO") << "fifo"
                                << "neither a folder nor a regular file";
    }
    void aSourceRefused() {
        QFETCH(QString, source);
        QFETCH(QString, reason);
        TestTree tree;
        makeSources(tree);
        QCOMPARE(::mkfifo(tree.path("fifo").c_str(), 0600), 0);
        const std::string path = tree.path(source.toStdString());
        const Run run = runBrelk(tree, {"sort", tree.path("src"), path, tree.path("dest")});
        QVERIFY2(run.exitCode == 3, qPrintable(described(run)));
        QCOMPARE(QString::fromUtf8(run.err),
                 QString("brelk: “%1”: %2\n").arg(QString::fromStdString(path), reason));
        QVERIFY(!tree.exists("dest"));
    }

    // `undo ID` of a sort the journal doesn't hold says so, and undoes nothing else.
    void undoOfNoSuchSort() {
        TestTree tree;
        makeSources(tree);
        QCOMPARE(runBrelk(tree, {"sort", tree.path("src"), tree.path("dest")}).exitCode, 0);
        const Run run = runBrelk(tree, {"undo", "99"});
        QVERIFY2(run.exitCode == 3, qPrintable(described(run)));
        QCOMPARE(
            run.err,
            QByteArray("brelk: there is no sort 99 in the journal (brelk journal lists them)\n"));
        QCOMPARE(filesBelow(tree.path("dest")).size(), std::size_t(3));
        QCOMPARE(runBrelk(tree, {"undo", "1"}).exitCode, 0);
        QVERIFY(filesBelow(tree.path("dest")).empty());
    }

    // On a terminal `journal` names its columns first; in a pipe it doesn't (the test above
    // counts its lines).
    void journalHeaderOnATerminal() {
        TestTree tree;
        makeSources(tree);
        QCOMPARE(runBrelk(tree, {"sort", tree.path("src"), tree.path("dest")}).exitCode, 0);
        const QString script = QStandardPaths::findExecutable("script");
        if (script.isEmpty()) {
            QSKIP("script (util-linux) is not installed: no terminal to run journal on");
        }
        QProcess program;
        program.setProcessEnvironment(environmentFor(tree));
        // script gives the command a terminal of its own; -e: its exit status.
        program.start(script,
                      {"-qec", QStringLiteral("'%1' journal").arg(BRELK_PROGRAM), "/dev/null"});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        const QList<QByteArray> lines = program.readAllStandardOutput().split('\n');
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines[0].trimmed(),
                 QByteArray("ID\tStarted\tChoices\tMode\tDestination\tFiles\tState"));
        QVERIFY(lines[1].startsWith("1\t"));
    }

    void helpIsTheUsage() {
        TestTree tree;
        for (const char* command : {"sort", "undo", "journal"}) {
            const Run run = runBrelk(tree, {command, "--help"});
            QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
            QVERIFY(run.out.contains("--skip-identical"));
            QVERIFY(run.out.contains("--exclude"));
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

    // Each file's date says where it came from, in the preview's lines and the sort's, and the
    // summary counts each source: dates read by the real readers from made files.
    void eachDateSaysWhereItCameFrom() {
        TestTree tree;
        constexpr std::time_t k2001 = 989064000; // 2001-05-05 12:00 UTC
        QVERIFY(tree.file("src/exif.tif", media::tiffWithDate("2012:09:10 20:52:00", false),
                          kOctober2006));
        QVERIFY(tree.file("src/side.xmp",
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                          "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                          "xmp:CreateDate=\"2015-08-09T10:11:12\"/></rdf:RDF></x:xmpmeta>",
                          kOctober2006));
        QVERIFY(tree.file("src/clip.mp4", media::movie("isom", media::quickTimeSeconds(k2001)),
                          kOctober2006));
        QVERIFY(tree.file("src/IMG_20190714_233000.jpg", "no photo", kOctober2006));
        QVERIFY(tree.file("src/plain.jpg", "no photo", kOctober2006));
        const std::map<std::string, QString> expected = {{"exif.tif", "exif"},
                                                         {"side.xmp", "xmp"},
                                                         {"clip.mp4", "video"},
                                                         {"IMG_20190714_233000.jpg", "file-name"},
                                                         {"plain.jpg", "modified"}};
        for (const bool dry : {true, false}) {
            std::vector<std::string> arguments{"sort", tree.path("src"), tree.path("dest"),
                                               "--by", "taken",          "--json"};
            if (dry) {
                arguments.push_back("--dry-run");
            }
            const Run run = runBrelk(tree, arguments);
            QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
            std::map<std::string, QString> sources;
            for (const QJsonObject& line : jsonLines(run.out)) {
                const std::string path = pathOf(line, "source");
                sources[path.substr(path.rfind('/') + 1)] = line["date_source"].toString();
                QVERIFY(dry || line["warning"].isNull());
            }
            QCOMPARE(sources, expected);
            if (!dry) {
                QVERIFY2(run.err.contains("5 files copied; Date taken not found for 1 file: its "
                                          "modification date was used; 1 file dated by its name; "
                                          "1 file dated by its EXIF; 1 file dated by its XMP; 1 "
                                          "video dated by its header"),
                         qPrintable(described(run)));
            }
        }
        // A row the journal never saw (its folder can't be made: a file stands there) has its
        // source too.
        QVERIFY(tree.file("blocked/dest/2006", "a file, not a folder"));
        const Run blocked = runBrelk(tree, {"sort", tree.path("src/plain.jpg"),
                                            tree.path("blocked/dest"), "--by", "taken", "--json"});
        QVERIFY2(blocked.exitCode == 1, qPrintable(described(blocked)));
        const std::vector<QJsonObject> failed = jsonLines(blocked.out);
        QCOMPARE(failed.size(), std::size_t(1));
        QCOMPARE(failed[0]["outcome"].toString(), "failed");
        QCOMPARE(failed[0]["date_source"].toString(), "modified");
        QVERIFY(tree.exists("dest/2012/exif.tif"));
        QVERIFY(tree.exists("dest/2015/side.xmp"));
        QVERIFY(tree.exists("dest/2001/clip.mp4"));
        QVERIFY(tree.exists("dest/2019/IMG_20190714_233000.jpg"));
        QVERIFY(tree.exists("dest/2006/plain.jpg"));
    }

    // A disk that refuses what the sort keeps of a file (FAT's driver has no chown nor chmod):
    // a file moved there as root has its owner and modes lost, which is told on its own line
    // and in --json, as mv tells it, and it counts as moved, its source gone. A copy is a new
    // file there, with the disk's own modes, as cp's: nothing to tell.
    void metadataNotKeptIsAWarning_data() {
        QTest::addColumn<bool>("move");
        QTest::newRow("move") << true;
        QTest::newRow("copy") << false;
    }
    void metadataNotKeptIsAWarning() {
        QFETCH(bool, move);
        if (::geteuid() != 0) {
            QSKIP("only root's moves keep their owners");
        }
        TestTree tree;
        BRELK_MAKE_DISK(disk, DiskKind::Fat32, tree.path("disk"));
        QVERIFY(tree.file("src/a.jpg", "photo a", kOctober2006));
        QVERIFY(tree.file("src/b.jpg", "photo b", kOctober2006));
        QCOMPARE(::chown(tree.path("src/a.jpg").c_str(), 1234, 1234), 0);
        std::vector<std::string> arguments{"sort", tree.path("src"), disk->path() + "/sorted",
                                           "--json"};
        if (move) {
            arguments.push_back("--move");
        }
        const Run run = runBrelk(tree, arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(described(run)));
        const std::vector<QJsonObject> lines = jsonLines(run.out);
        QCOMPARE(lines.size(), std::size_t(2));
        for (const QJsonObject& line : lines) {
            QCOMPARE(line["outcome"].toString(), move ? "moved" : "copied");
            QVERIFY(line["reason"].isNull());
            QCOMPARE(line["warning"].toString(),
                     move ? "Not kept: owner, permissions (The disk does not support this action)"
                          : "");
        }
        QCOMPARE(filesBelow(disk->path() + "/sorted").size(), std::size_t(2));
        QCOMPARE(filesBelow(tree.path("src")).size(), move ? std::size_t(0) : std::size_t(2));
        // One line per file on standard error, then the summary.
        const QList<QByteArray> told = run.err.split('\n');
        QCOMPARE(told.size(), move ? 4 : 2);
        if (move) {
            for (const char* name : {"/a.jpg", "/b.jpg"}) {
                QVERIFY2(run.err.contains("brelk: " + QByteArray::fromStdString(tree.path("src")) +
                                          name + ": Not kept: owner, permissions"),
                         qPrintable(described(run)));
            }
        }
        QVERIFY2(told.at(told.size() - 2).startsWith(move ? "2 files moved" : "2 files copied"),
                 qPrintable(described(run)));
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

    // Ctrl-C or SIGTERM in the middle of a move between disks: the files named stay, the rest
    // of the group being written is not done, nothing is lost, the status says which signal, and
    // undo puts everything back.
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
        const std::size_t left = filesBelow(tree.path("src")).size();
        QCOMPARE(moved + left, std::size_t(kFiles));
        // The summary says how many were not done: every file left where it was.
        const QByteArray out = program.readAllStandardOutput();
        QVERIFY2(
            out.contains(QByteArray::number(static_cast<qulonglong>(moved)) + " files moved") &&
                (left == 0 || out.contains(QByteArray::number(static_cast<qulonglong>(left)) +
                                           (left == 1 ? " file not sorted" : " files not sorted"))),
            out.constData());
    }

    // The command line loads no widgets: its own memory map, read by itself, holds Qt Core
    // and no Qt Widgets.
    // Few descriptors (`ulimit -n`): a dry run lists all 3,000 files or ends with 1 and names
    // what it left out, never 0 with a shorter list; a sort copies all of them, none failing
    // for want of a descriptor.
    void fewDescriptors_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("mode"); // --dry-run, --copy or --move
        for (const int limit : {10, 12, 16}) {
            QTest::addRow("dry run, %d descriptors", limit) << limit << "--dry-run";
        }
        for (const int limit : {32, 64, 128}) {
            QTest::addRow("copy, %d descriptors", limit) << limit << "--copy";
        }
        QTest::addRow("move, 64 descriptors") << 64 << "--move";
    }
    void fewDescriptors() {
        QFETCH(int, limit);
        QFETCH(QString, mode);
        const bool dryRun = mode == "--dry-run";
        TestTree tree;
        makeManyFiles(tree, "src");
        const std::vector<std::string> arguments{"sort", tree.path("src"), tree.path("dest"),
                                                 "--day", mode.toStdString()};
        const std::string nofile = "--nofile=" + std::to_string(limit);
        const Run run = runWrapped(tree, {"prlimit", nofile, "--"}, arguments);
        if (dryRun) {
            const qsizetype planned = run.out.count(" -> ");
            // A shorter plan says so: each row left out or failing is named, and the end is 1.
            QVERIFY2(run.exitCode == 0 ? planned == 3000 : run.exitCode == 1,
                     qPrintable(described(run).left(2000)));
            // With the search's budget it does list them all (where the checks leave room).
            if (!kSanitized || limit > 16) {
                QCOMPARE(run.exitCode, 0);
                QCOMPARE(planned, qsizetype(3000));
            }
            QVERIFY(!tree.exists("dest"));
        } else {
            QVERIFY2(run.exitCode == 0 && run.err.isEmpty(), qPrintable(described(run).left(2000)));
            std::size_t copied = 0;
            for (const auto& [path, data] : filesBelow(tree.path("dest"))) {
                copied += data == "x" ? 1 : 0;
            }
            QCOMPARE(copied, std::size_t(3000));
            QCOMPARE(filesBelow(tree.path("src")).size(), mode == "--move" ? 0 : std::size_t(3000));
        }
    }

    // A folder below the source that the user can't read (mode 000, run as nobody) is named on
    // standard error, once, and the dry run ends with 1; the files around it are listed.
    void unreadableFolderEndsWithOne() {
        if (::geteuid() != 0) {
            QSKIP("needs root, to run the program as nobody");
        }
        TestTree tree;
        QVERIFY(tree.file("src/a.jpg", "photo a", kOctober2006));
        QVERIFY(tree.file("src/closed/b.jpg", "photo b", kOctober2006));
        QVERIFY(tree.file("src/closed/inner/c.jpg", "photo c", kOctober2006));
        QCOMPARE(::chmod(tree.root().c_str(), 0755), 0);
        // The programs where that user can reach them: the build tree may lie in a folder of
        // root's own (a clone in `mktemp -d`), and the launcher finds brelk-cli beside itself.
        const QString bin = QString::fromStdString(tree.folder("bin"));
        const QString built = QFileInfo(QStringLiteral(BRELK_PROGRAM)).absolutePath();
        for (const QString& name : {QStringLiteral("brelk"), QStringLiteral("brelk-cli")}) {
            QVERIFY(QFile::copy(built + "/" + name, bin + "/" + name));
            QVERIFY(QFile::setPermissions(bin + "/" + name, QFile::ReadOwner | QFile::ExeOwner |
                                                                QFile::ReadOther |
                                                                QFile::ExeOther));
        }
        QCOMPARE(::chmod(tree.path("src/closed").c_str(), 0), 0);
        const Run run =
            runWrapped(tree, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"},
                       {"sort", tree.path("src"), tree.path("dest"), "--dry-run"},
                       bin + QStringLiteral("/brelk"));
        QCOMPARE(::chmod(tree.path("src/closed").c_str(), 0755), 0);
        QVERIFY2(run.exitCode == 1, qPrintable(described(run)));
        QCOMPARE(run.out.count(" -> "), qsizetype(1)); // the one file, then the summary line
        QVERIFY(run.out.contains(tree.path("src/a.jpg").c_str()));
        const QByteArray closed = QByteArray::fromStdString(tree.path("src/closed/"));
        QCOMPARE(run.err.count(closed), qsizetype(1));
        QCOMPARE(run.err.count('\n'), qsizetype(1));
    }

    // The launcher alone, without the programs it hands over to: a command names brelk-cli,
    // anything else the window's program, each as a shell reports a program not found.
    void launcherAloneNamesTheMissingProgram_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("named");
        QTest::newRow("a command") << QStringList{"journal"} << QByteArray("brelk: brelk-cli: ");
        QTest::newRow("the window") << QStringList{} << QByteArray("brelk: brelk-window: ");
    }
    void launcherAloneNamesTheMissingProgram() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, named);
        TestTree tree;
        const QString launcher = QString::fromStdString(tree.folder("bin")) + "/brelk";
        QVERIFY(QFile::copy(QStringLiteral(BRELK_PROGRAM), launcher));
        QProcess program;
        QProcessEnvironment environment = environmentFor(tree);
        environment.insert("LC_ALL", "C");
        program.setProcessEnvironment(environment);
        program.start(launcher, arguments);
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitCode(), 127);
        const QByteArray said = program.readAllStandardError();
        QVERIFY2(said.startsWith(named) && said.contains("No such file"), said.constData());
    }

    // The dynamic loader names each library it loads (LD_DEBUG=libs), in the launcher and in
    // brelk-cli after it alike: Qt Core for the command line, never Qt Widgets nor Qt Gui.
    void widgetsAreNotLoaded() {
        TestTree tree;
        QProcess program;
        QProcessEnvironment environment = environmentFor(tree);
        environment.insert("LD_DEBUG", "libs");
        program.setProcessEnvironment(environment);
        program.start(BRELK_PROGRAM, {"journal"});
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QByteArray loaded = program.readAllStandardError();
        QVERIFY2(loaded.contains("calling init: ") && loaded.contains("libQt6Core"),
                 loaded.left(2000).constData());
        QVERIFY2(!loaded.contains("libQt6Widgets") && !loaded.contains("libQt6Gui"),
                 loaded.left(2000).constData());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
