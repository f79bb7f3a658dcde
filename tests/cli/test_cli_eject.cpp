// SPDX-License-Identifier: GPL-3.0-or-later
// `brelk sort ... --eject` as a user runs it, from a card (a tmpfs) whose device number a
// stand-in for udisks2 on a bus of the test's own reports: ejected once every file is in the
// destination; refused with the reason (busy with the program named, not removable) and exit 1,
// the sorted files all there; not ejected after a sort that failed.
#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/udisks_mock.h"

#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <algorithm>

using namespace brelk::testing;

namespace {

// Runs the built program as a child process against a temporary card and a mock of udisks2, then
// checks its exit code, its printed text and the calls the mock received. cardAt describes the
// card to the mock, runBrelk points the child at the mock's bus through its environment, and
// described turns a run into the message of a failed check. The card and the mock have to exist
// before runBrelk starts the child, and the mock's calls are read once it has returned.
constexpr std::time_t kOctober2006 = 1161691200; // 2006-10-24 12:00 UTC

const QString kCardBlock = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdz1");
const QString kCardDrive = QStringLiteral("/org/freedesktop/UDisks2/drives/Card_Reader");

// The block carries the device number of the mount itself, converted to double because JSON
// numbers are held that way; whole numbers stay exact up to 2^53.
QJsonObject cardAt(const std::string& mount, bool removable, const QString& unmountError = {}) {
    QJsonObject block{{"path", kCardBlock},
                      {"device", "/dev/sdz1"},
                      {"number", static_cast<double>(deviceNumberOf(mount))},
                      {"mounts", QJsonArray{QString::fromStdString(mount)}},
                      {"drive", kCardDrive}};
    // Without an error the key is left out altogether rather than sent as an empty string.
    if (!unmountError.isEmpty()) {
        block["unmountError"] = unmountError;
    }
    QJsonObject drive{{"path", kCardDrive}, {"removable", removable}, {"canPowerOff", removable}};
    return QJsonObject{{"blocks", QJsonArray{block}}, {"drives", QJsonArray{drive}}};
}

struct Run {
    // Stays -1 when the program does not start, crashes or runs past the time limit, so it matches
    // neither of the codes the tests expect, 0 and 1.
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the program ends, for two minutes at most. QProcess collects both output channels
// while it waits, so a long output does not stall the child, and its destructor kills a child that
// is still running.
Run runBrelk(const TestTree& tree, const std::string& bus, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    // Keeps the program's state below the test's own tree instead of the user's state folder.
    environment.insert("XDG_STATE_HOME", QString::fromStdString(tree.path("state")));
    // The expected phrases are English, so the language must not come from the session.
    environment.insert("LANGUAGE", "en");
    environment.insert("BRELK_UDISKS_BUS_FOR_TESTS", QString::fromStdString(bus));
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

QByteArray described(const Run& run) {
    // Both texts go into one arg() call, which fills %2 and %3 together: a "%3" printed by the
    // program stays as it is and is not taken for a place to fill.
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3")
        .arg(run.exitCode)
        .arg(run.out, run.err)
        .toUtf8();
}

// Compares the whole entry, method name and object path together, so a call on another object does
// not count.
bool called(const UdisksMock& mock, const QString& call) {
    const std::vector<std::string> calls = mock.calls();
    return std::find(calls.begin(), calls.end(), call.toStdString()) != calls.end();
}

} // namespace

class TestCliEject : public QObject {
    Q_OBJECT

private slots:
    // Each case: how the card and udisks2 are, what the sort does, what the command says.
    void ejectAfterSort_data() {
        QTest::addColumn<bool>("removable");
        QTest::addColumn<QString>("unmountError");
        QTest::addColumn<bool>("sortFails");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // Whether the unmount succeeded, not whether it was asked for: the busy row has false here
        // and still expects an Unmount call.
        QTest::addColumn<bool>("unmounted");
        QTest::newRow("ejected") << true << QString() << false << 0
                                 << "/dev/sdz1: disk ejected, it can be removed" << true;
        // The phrase ends at the bracket, so the text after it is not compared.
        QTest::newRow("busy") << true << "org.freedesktop.UDisks2.Error.DeviceBusy" << false << 1
                              << "it is held by sleep (" << false;
        QTest::newRow("not removable")
            << false << QString() << false << 1 << "not on a removable disk" << false;
        QTest::newRow("sort failed")
            << true << QString() << true << 1 << "the sources' disks were not ejected" << false;
    }
    void ejectAfterSort() {
        QFETCH(bool, removable);
        QFETCH(QString, unmountError);
        QFETCH(bool, sortFails);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(bool, unmounted);
        TestTree tree;
        BRELK_MAKE_DISK(card, DiskKind::Tmpfs, tree.path("card"), 8);
        for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
            QVERIFY(tree.file(std::string("card/DCIM/100CANON/") + name, name, kOctober2006));
        }
        std::string destination = tree.folder("archive");
        if (sortFails) {
            // A destination that is a file: every copy fails.
            QVERIFY(tree.file("archive/2006", "a file where the year's folder goes"));
        }
        BRELK_MAKE_UDISKS(mock, tree.path("bus"), cardAt(card->path(), removable, unmountError));
        // The mock only returns an error name; a real process whose working folder is on the card
        // gives the program something to name. Declared after the card, it is also destroyed, and
        // so killed, before the card if a check returns early.
        QProcess holder;
        if (!unmountError.isEmpty()) {
            holder.setWorkingDirectory(QString::fromStdString(tree.path("card/DCIM")));
            holder.start("sleep", {"3600"}); // ended below; outlives a slow scan
            QVERIFY(holder.waitForStarted());
        }
        const Run run = runBrelk(tree, mock->address(),
                                 {"sort", QString::fromStdString(tree.path("card/DCIM")),
                                  QString::fromStdString(destination), "--eject"});
        // Ended before the checks, because a failed check leaves the function at once.
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished();
        }
        QVERIFY2(run.exitCode == exitCode, described(run));
        QVERIFY2((run.out + run.err).contains(said), described(run));
        // Busy gives false || true, so the call must have been made; for "not removable" and "sort
        // failed" both sides are false, and an Unmount call would fail the test.
        QCOMPARE(called(*mock, "Unmount " + kCardBlock), unmounted || !unmountError.isEmpty());
        QCOMPARE(called(*mock, "PowerOff " + kCardDrive), unmounted);
        if (!sortFails) {
            for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
                QVERIFY2(tree.exists(std::string("archive/2006/") + name), described(run));
            }
        }
    }

    // A dry run ejects nothing and asks udisks2 nothing.
    void dryRunEjectsNothing() {
        TestTree tree;
        QVERIFY(tree.file("card/IMG_0001.JPG", "x", kOctober2006));
        // The card is described as removable, so the empty call list cannot be put down to a disk
        // that would be refused anyway.
        BRELK_MAKE_UDISKS(mock, tree.path("bus"), cardAt(tree.path("card"), true));
        const Run run = runBrelk(tree, mock->address(),
                                 {"sort", QString::fromStdString(tree.path("card")),
                                  QString::fromStdString(tree.path("archive")), "--eject", "-n"});
        QVERIFY2(run.exitCode == 0, described(run));
        QVERIFY(mock->calls().empty());
    }
};

QTEST_GUILESS_MAIN(TestCliEject)
#include "test_cli_eject.moc"
