// SPDX-License-Identifier: GPL-3.0-or-later
// A stick pulled during a sort: the destination is ext4 on a loop device over a file served by
// brelk_pullable_file, whose reads and writes start failing with EIO at a signal. It is pulled
// once the first group's names stand in the destination, and plugged back in after the sort:
// every file the command line counted as copied or moved must then be there, whole, the
// counts, the JSON lines (read from the journal) and the summary must agree, and every source
// not counted as moved must still be in its place.
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/pullable_disk.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <dirent.h>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>

using namespace brelk::testing;

namespace {

constexpr int kFiles = 2500;

// The regular files below `folder` without the hidden temporaries, by path, with their bytes.
void collect(const std::string& folder, std::map<std::string, std::string>& files) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "lost+found" || name.rfind(".brelk", 0) == 0) {
            continue;
        }
        const std::string path = folder + "/" + name;
        if (entry->d_type == DT_DIR) {
            collect(path, files);
        } else {
            files[path] = readFile(path);
        }
    }
    ::closedir(dir);
}

std::size_t namesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    collect(folder, files);
    return files.size();
}

} // namespace

class TestPulledStick : public QObject {
    Q_OBJECT

private slots:
    void countsOnlyWhatIsOnTheStick_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("copy") << "copy";
        QTest::newRow("move") << "move";
    }
    void countsOnlyWhatIsOnTheStick() {
        QFETCH(QString, mode);
        if (::geteuid() != 0) {
            QSKIP("a loop device and a mount need root");
        }
        if (findTool("mkfs.ext4").empty() || findTool("losetup").empty()) {
            QSKIP("needs mkfs.ext4 and losetup");
        }
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::string root = folder.path().toStdString();
        PullableDisk stick(root, BRELK_PULLABLE_FILE);
        const std::string problem = stick.make();
        QVERIFY2(problem.empty(), problem.c_str());
        std::map<std::string, std::string> sources;
        QVERIFY(makeFolder(root + "/src"));
        for (int i = 0; i < kFiles; ++i) {
            std::string path = root + "/src/f";
            path += std::to_string(i) + ".jpg";
            std::string bytes(4096, static_cast<char>('a' + i % 26));
            bytes += std::to_string(i);
            QVERIFY(writeFile(path, bytes));
            sources[path] = bytes;
        }
        QProcess sort;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_STATE_HOME", QString::fromStdString(root + "/state"));
        sort.setProcessEnvironment(environment);
        sort.start(BRELK_PROGRAM, {"sort", QString::fromStdString(root + "/src"),
                                   QString::fromStdString(stick.path()), "--json", "--" + mode});
        QVERIFY(sort.waitForStarted());
        // Pulled once the first group's names stand there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (sort.state() == QProcess::Running && namesBelow(stick.path()) < 1000 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        QVERIFY2(sort.state() == QProcess::Running, "the sort ended before the stick was pulled");
        stick.pull();
        QVERIFY(sort.waitForFinished(300000));
        const QByteArray out = sort.readAllStandardOutput();
        const QByteArray err = sort.readAllStandardError();
        QCOMPARE(sort.exitCode(), 1); // some files failed
        const std::string problemAfter = stick.plugBackIn();
        QVERIFY2(problemAfter.empty(), problemAfter.c_str());

        std::map<std::string, std::string> arrived;
        collect(stick.path(), arrived);
        const QString done = mode == "copy" ? "copied" : "moved";
        int counted = 0;
        int failed = 0;
        std::set<std::string> seen;
        for (const QByteArray& line : out.split('\n')) {
            if (line.isEmpty()) {
                continue;
            }
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            const std::string source = object["source"].toString().toStdString();
            const QString outcome = object["outcome"].toString();
            if (source == stick.path() + "/") {
                QCOMPARE(outcome, QStringLiteral("failed")); // the sort's last sync
                continue;
            }
            QVERIFY2(sources.count(source) == 1, line.constData());
            seen.insert(source);
            if (outcome == done) {
                ++counted;
                const std::string destination = object["destination"].toString().toStdString();
                QVERIFY2(arrived.count(destination) == 1,
                         qPrintable("counted but not on the stick: " + QString::fromUtf8(line)));
                QVERIFY2(arrived[destination] == sources[source], destination.c_str());
                if (mode == "move") {
                    QVERIFY2(!exists(source), source.c_str());
                }
            } else {
                ++failed;
            }
        }
        qInfo("%d counted, %d failed", counted, failed);
        QVERIFY2(failed > 0, err.constData());
        // The summary counts what the JSON lines say was done.
        const QString summary = QString::fromUtf8(err);
        // The summary (in English here, as the test's locale has it) counts what the lines say.
        const QRegularExpressionMatch said =
            QRegularExpression("(\\d+) files? " + done).match(summary);
        QVERIFY2(said.hasMatch(), qPrintable(summary.right(400)));
        QCOMPARE(said.captured(1).toInt(), counted);
        // Nothing lost: a source not moved is still there.
        for (const auto& [source, bytes] : sources) {
            if (exists(source)) {
                QCOMPARE(readFile(source), bytes);
            } else {
                QVERIFY2(mode == "move" && seen.count(source) == 1, source.c_str());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPulledStick)
#include "test_pulled_stick.moc"
