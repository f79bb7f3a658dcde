// SPDX-License-Identifier: GPL-3.0-or-later
// `brelk sort --skip-sorted` and `--skip-identical` as a user runs them: a card sorted again
// copies only its new files, and --json names where each skipped file's content is.
#include "tests/support/files.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace brelk::testing;

namespace {

constexpr std::time_t kOctober2006 = 1161691200; // 2006-10-24 12:00 UTC

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run runBrelk(const TestTree& tree, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    environment.insert("XDG_STATE_HOME", QString::fromStdString(tree.path("state")));
    environment.insert("LANGUAGE", "en");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(BRELK_PROGRAM, arguments);
    Run run;
    if (program.waitForFinished(120000) && program.exitStatus() == QProcess::NormalExit) {
        run.exitCode = program.exitCode();
    }
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

// The JSON lines of a run, by source.
QMap<QString, QJsonObject> linesBySource(const Run& run) {
    QMap<QString, QJsonObject> lines;
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        lines.insert(object.value("source").toString(), object);
    }
    return lines;
}

} // namespace

class TestCliTwins : public QObject {
    Q_OBJECT

private slots:
    void cardSortedAgain_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("remembered"); // else the twin stands under the file's own name
        QTest::newRow("--skip-sorted") << "--skip-sorted" << true;
        QTest::newRow("--skip-identical") << "--skip-identical" << false;
    }
    // Sorted, then sorted again with one new photo: only that one is copied. An earlier import
    // is "skipped" with its "twin"; a twin under the file's own name in its folder is
    // "identical", as it always was; a text run says the same in words.
    void cardSortedAgain() {
        QFETCH(QString, option);
        QFETCH(bool, remembered);
        TestTree tree;
        for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
            QVERIFY(tree.file(std::string("card/DCIM/") + name, name, kOctober2006));
        }
        const QString card = QString::fromStdString(tree.path("card"));
        const QString archive = QString::fromStdString(tree.folder("archive"));
        const Run first = runBrelk(tree, {"sort", card, archive, "--skip-sorted", "--json"});
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(linesBySource(first).size(), 2);
        QVERIFY(tree.file("card/DCIM/IMG_0003.JPG", "new", kOctober2006));
        // The dry run says the same of the files sorted before, writing nothing.
        const Run preview =
            runBrelk(tree, {"sort", card, archive, "--skip-sorted", "--dry-run", "--json"});
        QCOMPARE(preview.exitCode, 0);
        const QMap<QString, QJsonObject> planned = linesBySource(preview);
        QCOMPARE(planned.value(card + "/DCIM/IMG_0002.JPG").value("outcome").toString(), "skipped");
        QCOMPARE(planned.value(card + "/DCIM/IMG_0002.JPG").value("twin").toString(),
                 archive + "/2006/IMG_0002.JPG");
        QCOMPARE(planned.value(card + "/DCIM/IMG_0003.JPG").value("outcome").toString(), "copy");
        const Run again = runBrelk(tree, {"sort", card, archive, option, "--json"});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        const QMap<QString, QJsonObject> lines = linesBySource(again);
        QCOMPARE(lines.size(), 3);
        const QJsonObject skipped = lines.value(card + "/DCIM/IMG_0001.JPG");
        const QString twin = archive + "/2006/IMG_0001.JPG";
        if (remembered) {
            QCOMPARE(skipped.value("outcome").toString(), "skipped");
            QCOMPARE(skipped.value("twin").toString(), twin);
            QVERIFY(skipped.value("destination").isNull());
            QVERIFY(again.err.contains("2 already in the archive, skipped"));
        } else {
            QCOMPARE(skipped.value("outcome").toString(), "identical");
            QCOMPARE(skipped.value("destination").toString(), twin);
        }
        QCOMPARE(lines.value(card + "/DCIM/IMG_0003.JPG").value("outcome").toString(), "copied");
        QVERIFY(!exists(tree.path("archive/2006/IMG_0001 (2).JPG")));

        const Run words = runBrelk(tree, {"sort", card, archive, option, "-v"});
        QCOMPARE(words.exitCode, 0);
        const QString said = remembered ? " (skipped: already in the archive: " : " -> ";
        QVERIFY2(words.out.contains("IMG_0003.JPG" + said + archive + "/2006/IMG_0003.JPG"),
                 qPrintable(words.out));
    }
};

QTEST_GUILESS_MAIN(TestCliTwins)
#include "test_cli_twins.moc"
