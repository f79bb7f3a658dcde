// SPDX-License-Identifier: GPL-3.0-or-later
// The removable disk of a path, found, unmounted and switched off through a stand-in for udisks2
// on a bus of the test's own; its refusals (not removable, busy with the program named, not
// allowed, no udisks2, no answer) worded; the system's own udisks2 asked, where one runs.
#include "platform/removable/eject_text.h"
#include "platform/removable/removable_disk.h"

#include "tests/support/files.h"
#include "tests/support/mounts.h"
#include "tests/support/udisks_mock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace brelk;
using namespace brelk::testing;

namespace {

const QString kCardBlock = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdz1");
const QString kCardDrive = QStringLiteral("/org/freedesktop/UDisks2/drives/Card_Reader");

// A card reader's drive with one mounted partition, as udisks2 shows an SD card.
QJsonObject cardAt(const std::string& mount, unsigned long long number, bool removable = true) {
    QJsonObject block{{"path", kCardBlock},
                      {"device", "/dev/sdz1"},
                      {"number", static_cast<double>(number)},
                      {"mounts", QJsonArray{QString::fromStdString(mount)}},
                      {"drive", kCardDrive}};
    QJsonObject drive{{"path", kCardDrive},
                      {"removable", removable},
                      {"ejectable", removable},
                      {"canPowerOff", removable}};
    return QJsonObject{{"blocks", QJsonArray{block}}, {"drives", QJsonArray{drive}}};
}

// The bus the code under test asks, for the lifetime of one case.
class PointedAt {
public:
    explicit PointedAt(const std::string& address) {
        setenv("BRELK_UDISKS_BUS_FOR_TESTS", address.c_str(), 1);
    }
    ~PointedAt() { unsetenv("BRELK_UDISKS_BUS_FOR_TESTS"); }
    PointedAt(const PointedAt&) = delete;
    PointedAt& operator=(const PointedAt&) = delete;
};

bool called(const UdisksMock& mock, const QString& call) {
    const std::vector<std::string> calls = mock.calls();
    return std::find(calls.begin(), calls.end(), call.toStdString()) != calls.end();
}

QJsonObject withBlockField(QJsonObject config, const char* key, const QJsonValue& value) {
    QJsonArray blocks = config["blocks"].toArray();
    QJsonObject block = blocks[0].toObject();
    block[key] = value;
    blocks[0] = block;
    config["blocks"] = blocks;
    return config;
}

} // namespace

class TestRemovableDisk : public QObject {
    Q_OBJECT

private slots:
    // Found by the device number of any folder on it; unmounted, then switched off.
    void cardFoundUnmountedAndPoweredOff() {
        TestTree tree;
        QVERIFY(tree.file("DCIM/100CANON/IMG_0001.JPG", "x"));
        const std::string photos = tree.path("DCIM/100CANON");
        BRELK_MAKE_UDISKS(mock, tree.path("bus"), cardAt(tree.root(), deviceNumberOf(photos)));
        const PointedAt pointed(mock->address());
        const DiskFound found = findRemovableDisk(photos);
        QVERIFY2(found.disk, ejectFailureText(found.failure).c_str());
        QCOMPARE(found.disk->device, std::string("/dev/sdz1"));
        QCOMPARE(found.disk->drive, kCardDrive.toStdString());
        QVERIFY(found.disk->canPowerOff);
        // Nothing is done by the look-up alone.
        QVERIFY(!called(*mock, "Unmount " + kCardBlock));
        const Ejected ejected = ejectDisk(*found.disk);
        QVERIFY2(ejected.done, ejectFailureText(ejected.failure).c_str());
        QVERIFY(ejected.poweredOff);
        const std::vector<std::string> calls = mock->calls();
        const auto unmount =
            std::find(calls.begin(), calls.end(), ("Unmount " + kCardBlock).toStdString());
        const auto powerOff =
            std::find(calls.begin(), calls.end(), ("PowerOff " + kCardDrive).toStdString());
        QVERIFY(unmount != calls.end() && powerOff != calls.end());
        QVERIFY(unmount < powerOff);
        QVERIFY(ejectedText(ejected).find("/dev/sdz1") != std::string::npos);
    }

    // A FUSE file system (exFAT on Debian 12's exfat-fuse) has a device number of its own: the
    // block is found by the mount point. A file moved off the card is looked up by its folder.
    void cardFoundByItsMountPoint() {
        TestTree tree;
        BRELK_MAKE_DISK(card, DiskKind::Tmpfs, tree.path("card"), 8);
        QVERIFY(tree.file("card/DCIM/IMG_0002.JPG", "x"));
        BRELK_MAKE_UDISKS(mock, tree.path("bus"), cardAt(card->path(), 0xfffffff0ULL));
        const PointedAt pointed(mock->address());
        const Ejected ejected = ejectDiskOf(tree.path("card/DCIM/moved away.JPG"));
        QVERIFY2(ejected.done, ejectFailureText(ejected.failure).c_str());
        QVERIFY(called(*mock, "Unmount " + kCardBlock));
        QVERIFY(called(*mock, "PowerOff " + kCardDrive));
    }

    // A drive that can't be switched off but ejects its medium (a card reader's slot) is
    // ejected; one that can do neither is unmounted only, and said so.
    void ejectedOrUnmountedOnly_data() {
        QTest::addColumn<bool>("ejectable");
        QTest::addColumn<QString>("lastCall");
        QTest::newRow("eject") << true << ("Eject " + kCardDrive);
        QTest::newRow("unmount only") << false << ("Unmount " + kCardBlock);
    }
    void ejectedOrUnmountedOnly() {
        QFETCH(bool, ejectable);
        QFETCH(QString, lastCall);
        TestTree tree;
        QJsonObject config = cardAt(tree.root(), deviceNumberOf(tree.root()));
        QJsonArray drives = config["drives"].toArray();
        QJsonObject drive = drives[0].toObject();
        drive["canPowerOff"] = false;
        drive["ejectable"] = ejectable;
        drive["removable"] = true;
        drives[0] = drive;
        config["drives"] = drives;
        BRELK_MAKE_UDISKS(mock, tree.path("bus"), config);
        const PointedAt pointed(mock->address());
        const Ejected ejected = ejectDiskOf(tree.root());
        QVERIFY2(ejected.done, ejectFailureText(ejected.failure).c_str());
        QCOMPARE(ejected.poweredOff, ejectable);
        QCOMPARE(mock->calls().back(), lastCall.toStdString());
        QVERIFY(!called(*mock, "PowerOff " + kCardDrive));
    }

    // Another partition of the same card comes off too before the drive is switched off; a
    // mounted file system of another drive is left alone.
    void siblingsUnmountedFirst() {
        TestTree tree;
        QJsonObject config = cardAt(tree.root(), deviceNumberOf(tree.root()));
        QJsonArray blocks = config["blocks"].toArray();
        blocks.append(QJsonObject{{"path", kCardBlock + "_2"},
                                  {"device", "/dev/sdz2"},
                                  {"number", 1},
                                  {"mounts", QJsonArray{"/media/second"}},
                                  {"drive", kCardDrive}});
        blocks.prepend(QJsonObject{{"path", "/org/freedesktop/UDisks2/block_devices/nvme0n1p2"},
                                   {"device", "/dev/nvme0n1p2"},
                                   {"number", 2},
                                   {"mounts", QJsonArray{"/"}},
                                   {"drive", "/org/freedesktop/UDisks2/drives/Fixed"}});
        config["blocks"] = blocks;
        BRELK_MAKE_UDISKS(mock, tree.path("bus"), config);
        const PointedAt pointed(mock->address());
        const Ejected ejected = ejectDiskOf(tree.root());
        QVERIFY2(ejected.done, ejectFailureText(ejected.failure).c_str());
        const std::vector<std::string> calls = mock->calls();
        const std::vector<std::string> expected = {"Unmount " + kCardBlock.toStdString(),
                                                   "Unmount " + kCardBlock.toStdString() + "_2",
                                                   "PowerOff " + kCardDrive.toStdString()};
        std::vector<std::string> done;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(done),
                     [](const std::string& call) { return call != "GetManagedObjects"; });
        QCOMPARE(done, expected);
    }

    // A sort's sources: the card's two folders eject it once; a source on a fixed disk beside
    // them is passed by; sources on no removable disk are one refusal.
    void severalSources() {
        TestTree tree;
        BRELK_MAKE_DISK(card, DiskKind::Tmpfs, tree.path("card"), 8);
        const std::string photos = tree.folder("card/DCIM/100CANON");
        const std::string videos = tree.folder("card/DCIM/101CANON");
        const std::string fixed = tree.folder("home");
        BRELK_MAKE_UDISKS(mock, tree.path("bus"),
                          cardAt(card->path(), deviceNumberOf(card->path())));
        const PointedAt pointed(mock->address());
        const std::vector<Ejected> once = ejectDisksOf({fixed, photos, videos});
        QCOMPARE(once.size(), std::size_t{1});
        QVERIFY2(once[0].done, ejectFailureText(once[0].failure).c_str());
        const std::vector<std::string> calls = mock->calls();
        QCOMPARE(std::count(calls.begin(), calls.end(), ("Unmount " + kCardBlock).toStdString()),
                 1);
        QCOMPARE(std::count(calls.begin(), calls.end(), ("PowerOff " + kCardDrive).toStdString()),
                 1);
    }

    void severalSourcesNoneRemovable() {
        TestTree tree;
        const std::string first = tree.folder("a");
        BRELK_MAKE_UDISKS(mock, tree.path("bus"), cardAt("/media/card", deviceNumberOf(first) + 1));
        const PointedAt pointed(mock->address());
        const std::vector<Ejected> refused = ejectDisksOf({first, tree.folder("b")});
        QCOMPARE(refused.size(), std::size_t{1});
        QVERIFY(!refused[0].done);
        QCOMPARE(refused[0].failure.problem, EjectProblem::NotRemovable);
        QCOMPARE(refused[0].failure.path, first);
    }

    // A fixed disk, and a path on no disk udisks2 knows, are refused before anything is done.
    void notRemovableRefused_data() {
        QTest::addColumn<bool>("known");
        QTest::newRow("fixed disk") << true;
        QTest::newRow("unknown disk") << false;
    }
    void notRemovableRefused() {
        QFETCH(bool, known);
        TestTree tree;
        const unsigned long long number = deviceNumberOf(tree.root());
        BRELK_MAKE_UDISKS(
            mock, tree.path("bus"),
            cardAt(known ? tree.root() : "/media/other", known ? number : number + 1, !known));
        const PointedAt pointed(mock->address());
        const Ejected ejected = ejectDiskOf(tree.root());
        QVERIFY(!ejected.done);
        QCOMPARE(ejected.failure.problem, EjectProblem::NotRemovable);
        QCOMPARE(ejected.failure.path, tree.root());
        QCOMPARE(mock->calls(), std::vector<std::string>{"GetManagedObjects"});
        QVERIFY(ejectFailureText(ejected.failure).find(tree.root()) != std::string::npos);
    }

    // udisks2 says the disk is busy: the program with its working folder on it is named, and
    // the drive stays on.
    // (On a disk of its own: many programs work in folders of the disk that holds /tmp.)
    void busyNamesTheProgram() {
        TestTree tree;
        BRELK_MAKE_DISK(card, DiskKind::Tmpfs, tree.path("card"), 8);
        tree.folder("card/DCIM");
        BRELK_MAKE_UDISKS(mock, tree.path("bus"),
                          withBlockField(cardAt(card->path(), deviceNumberOf(card->path())),
                                         "unmountError",
                                         "org.freedesktop.UDisks2.Error.DeviceBusy"));
        const PointedAt pointed(mock->address());
        QProcess holder;
        holder.setWorkingDirectory(QString::fromStdString(tree.path("card/DCIM")));
        holder.start("sleep", {"3600"}); // ended below; outlives a scan slowed by a busy disk
        QVERIFY(holder.waitForStarted());
        const qint64 pid = holder.processId();
        const Ejected ejected = ejectDiskOf(card->path());
        holder.kill();
        holder.waitForFinished();
        QVERIFY(!ejected.done);
        QCOMPARE(ejected.failure.problem, EjectProblem::Busy);
        const std::string named = "sleep (" + std::to_string(pid) + ")";
        const std::vector<std::string>& holders = ejected.failure.holders;
        QVERIFY2(std::find(holders.begin(), holders.end(), named) != holders.end(),
                 ejectFailureText(ejected.failure).c_str());
        QVERIFY(ejectFailureText(ejected.failure).find(named) != std::string::npos);
        QVERIFY(!called(*mock, "PowerOff " + kCardDrive));
    }

    // udisks2's other refusals, each its own problem; the unmounted card whose drive won't
    // switch off is a failure too, said with udisks2's words.
    void refusals_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("problem");
        QTest::newRow("not authorised") << "unmountError"
                                        << "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"
                                        << static_cast<int>(EjectProblem::NotAuthorised);
        QTest::newRow("dismissed") << "unmountError"
                                   << "org.freedesktop.UDisks2.Error.NotAuthorizedDismissed"
                                   << static_cast<int>(EjectProblem::NotAuthorised);
        QTest::newRow("failed") << "unmountError"
                                << "org.freedesktop.UDisks2.Error.Failed"
                                << static_cast<int>(EjectProblem::Failed);
        QTest::newRow("power off failed")
            << "powerOffError"
            << "org.freedesktop.UDisks2.Error.Failed" << static_cast<int>(EjectProblem::Failed);
    }
    void refusals() {
        QFETCH(QString, where);
        QFETCH(QString, error);
        QFETCH(int, problem);
        TestTree tree;
        QJsonObject config = cardAt(tree.root(), deviceNumberOf(tree.root()));
        if (where == "unmountError") {
            config = withBlockField(config, "unmountError", error);
        } else {
            QJsonArray drives = config["drives"].toArray();
            QJsonObject drive = drives[0].toObject();
            drive[where] = error;
            drives[0] = drive;
            config["drives"] = drives;
        }
        BRELK_MAKE_UDISKS(mock, tree.path("bus"), config);
        const PointedAt pointed(mock->address());
        const Ejected ejected = ejectDiskOf(tree.root());
        QVERIFY(!ejected.done);
        QCOMPARE(static_cast<int>(ejected.failure.problem), problem);
        QCOMPARE(ejected.failure.path, std::string("/dev/sdz1"));
        if (ejected.failure.problem == EjectProblem::Failed) {
            QVERIFY(ejectFailureText(ejected.failure).find("refused by the test's udisks2") !=
                    std::string::npos);
        }
    }

    // A bus with no udisks2 on it, and no bus at all.
    void noService_data() {
        QTest::addColumn<bool>("bus");
        QTest::newRow("bus without udisks2") << true;
        QTest::newRow("no bus") << false;
    }
    void noService() {
        QFETCH(bool, bus);
        TestTree tree;
        BRELK_MAKE_UDISKS(mock, tree.path("bus"), {}, false);
        const PointedAt pointed(bus ? mock->address() : "unix:path=" + tree.path("no such socket"));
        const DiskFound found = findRemovableDisk(tree.root());
        QVERIFY(!found.disk);
        QCOMPARE(found.failure.problem, EjectProblem::NoService);
        QVERIFY(ejectFailureText(found.failure).find("udisks2") != std::string::npos);
    }

    // A udisks2 that never answers: the look-up gives up when its time is up.
    void noAnswerTimesOut() {
        TestTree tree;
        QJsonObject config = cardAt(tree.root(), deviceNumberOf(tree.root()));
        config["silent"] = true;
        BRELK_MAKE_UDISKS(mock, tree.path("bus"), config);
        const PointedAt pointed(mock->address());
        EjectTimeouts timeouts;
        timeouts.lookupMs = 300;
        const Ejected ejected = ejectDiskOf(tree.root(), timeouts);
        QVERIFY(!ejected.done);
        QCOMPARE(ejected.failure.problem, EjectProblem::NoAnswer);
        QVERIFY(ejectFailureText(ejected.failure).find("udisks2") != std::string::npos);
        QVERIFY(!called(*mock, "Unmount " + kCardBlock));
    }

    // The system's own udisks2, only asked (nothing is unmounted): a temporary folder is on no
    // removable disk, and the answer comes.
    void systemUdisksAnswers() {
        QDBusConnection system = QDBusConnection::systemBus();
        if (!system.isConnected() || system.interface() == nullptr ||
            !system.interface()->isServiceRegistered("org.freedesktop.UDisks2").value()) {
            QSKIP("no udisks2 runs on this machine's system bus");
        }
        TestTree tree;
        const DiskFound found = findRemovableDisk(tree.root());
        QVERIFY(!found.disk);
        QCOMPARE(found.failure.problem, EjectProblem::NotRemovable);
    }
};

QTEST_GUILESS_MAIN(TestRemovableDisk)
#include "test_removable_disk.moc"
