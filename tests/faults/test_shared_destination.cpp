// SPDX-License-Identifier: GPL-3.0-or-later
// A destination shared with someone else (a group folder, a card anyone may write to): what
// another user does there meanwhile must not send files elsewhere, nor cost a source.
#include "fault_fixture.h"
#include "platform/posix/open_folder.h"
#include "platform/transfer/destination_folders.h"
#include "platform/transfer/file_transfer.h"

#include <QTest>

#include <cstdlib>

using namespace brelk;
using namespace brelk::faults;

Q_DECLARE_METATYPE(brelk::TransferMode)
Q_DECLARE_METATYPE(brelk::TransferStep)

namespace {

// Runs a shell command as "nobody", as another member of a shared folder would.
int asOtherUser(const std::string& command) {
    const std::string line = "setpriv --reuid=" + std::to_string(kNobody) +
                             " --regid=" + std::to_string(kNobody) + " --clear-groups sh -c '" +
                             command + "'";
    return std::system(line.c_str());
}

} // namespace

class TestSharedDestination : public QObject {
    Q_OBJECT
private slots:
    void plantedLinkBelowTheBaseFailsThatRow();
    void baseMayBeALink();
    void swappedTemporaryIsNeverPlaced_data();
    void swappedTemporaryIsNeverPlaced();
    void moveIntoItsOwnFolderThroughABindMountStays();
};

void TestSharedDestination::plantedLinkBelowTheBaseFailsThatRow() {
    if (!runningAsRoot()) {
        QSKIP("needs root to act as a second user with setpriv");
    }
    FaultTree tree;
    const std::string base = tree.folder("shared");
    QCOMPARE(::chown(base.c_str(), 0, kNobody), 0);
    QCOMPARE(::chmod(base.c_str(), 02775), 0);
    const std::string theirs = tree.folder("theirs");
    QCOMPARE(::chown(theirs.c_str(), kNobody, kNobody), 0);
    // The other member plants "2026 -> their folder" in the shared base.
    QCOMPARE(asOtherUser("ln -s " + theirs + " " + base + "/2026"), 0);

    const std::string source = tree.folder("src") + "/photo.jpg";
    QVERIFY(createFile(source, "photo"));
    DestinationFolders folders;
    const Result<KeptFolder> opened = folders.open(base + "/", "2026/");
    QVERIFY(!opened.ok());
    QVERIFY2(opened.reason().kind == FailureKind::LinkBelowBase &&
                 opened.reason().path.ends_with("/2026"),
             opened.reason().describe().c_str());
    // Also a link deeper down, below a level that is a real folder.
    QCOMPARE(::mkdir((base + "/2025").c_str(), 0755), 0);
    QCOMPARE(::chmod((base + "/2025").c_str(), 02775), 0);
    QCOMPARE(::chown((base + "/2025").c_str(), 0, kNobody), 0);
    QCOMPARE(asOtherUser("ln -s " + theirs + " " + base + "/2025/Октябрь"), 0);
    const Result<KeptFolder> deeper = folders.open(base + "/", "2025/Октябрь/");
    QVERIFY(!deeper.ok());
    QVERIFY2(deeper.reason().kind == FailureKind::LinkBelowBase &&
                 deeper.reason().path.ends_with("/2025/Октябрь"),
             deeper.reason().describe().c_str());
    QCOMPARE(readFile(source), std::string("photo"));
    QVERIFY(takeSnapshot(theirs).empty()); // nothing went into their folder
}

void TestSharedDestination::baseMayBeALink() {
    FaultTree tree;
    const std::string real = tree.folder("real");
    QCOMPARE(::symlink(real.c_str(), tree.path("chosen").c_str()), 0);
    DestinationFolders folders;
    const Result<KeptFolder> opened = folders.open(tree.path("chosen") + "/", "2026/");
    QVERIFY2(opened.ok(), opened.ok() ? "" : opened.reason().describe().c_str());
    struct stat info {};
    QCOMPARE(::stat((real + "/2026").c_str(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
}

// Where the file system has no unnamed temporaries (exFAT through FUSE), the hidden temporary
// has a name another user can rename their own file over while the data is written.
// Another user renames their file over the hidden temporary: before the commit checks it, or
// between that check and the rename (exFAT through FUSE renames in several calls). Either way
// the file is reported as swapped, never as arrived, and a moved source stays.
void TestSharedDestination::swappedTemporaryIsNeverPlaced_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<TransferStep>("swapAt");
    for (const TransferMode mode : {TransferMode::Copy, TransferMode::Move}) {
        const char* name = mode == TransferMode::Copy ? "copy" : "move";
        QTest::addRow("%s, swapped once written", name) << mode << TransferStep::DataWritten;
        QTest::addRow("%s, swapped after the check", name) << mode << TransferStep::BeforeRenaming;
    }
}

void TestSharedDestination::swappedTemporaryIsNeverPlaced() {
    QFETCH(TransferMode, mode);
    QFETCH(TransferStep, swapAt);
    if (!runningAsRoot()) {
        QSKIP("needs root to mount exFAT and to act as a second user");
    }
    if (std::system("command -v mkfs.exfat >/dev/null && command -v mount.exfat-fuse "
                    ">/dev/null") != 0) {
        QSKIP("mkfs.exfat or mount.exfat-fuse is missing (packages exfatprogs, exfat-fuse)");
    }
    FaultTree tree;
    const std::string image = tree.path("card.img");
    const std::string card = tree.folder("card");
    const std::string setup = "truncate -s 64M " + image + " && mkfs.exfat " + image +
                              " >/dev/null && dev=$(losetup -f --show " + image +
                              ") && mount.exfat-fuse -o allow_other $dev " + card +
                              " >/dev/null 2>&1 && echo $dev > " + tree.path("dev");
    QCOMPARE(std::system(setup.c_str()), 0);
    struct Unmount {
        std::string card;
        std::string device;
        ~Unmount() { std::system(("umount " + card + "; losetup -d " + device).c_str()); }
    } unmount{card, readFile(tree.path("dev")).substr(0, readFile(tree.path("dev")).size() - 1)};

    const std::string source = tree.folder("src") + "/video.mp4";
    QVERIFY(createFile(source, content(1 << 20, 7)));
    QCOMPARE(asOtherUser("printf \"14 bytes only!\" > " + card + "/theirs"), 0);

    const FileDescriptor folder(openFolder(card));
    QVERIFY(folder.valid());
    TransferGroup group;
    std::string temporary;
    group.setHook([&](TransferStep step, const std::string& path) {
        if (step == TransferStep::DataWritten) {
            temporary = lastComponent(path);
        }
        if (step == swapAt && exists(card + "/theirs")) {
            QCOMPARE(asOtherUser("mv -f " + card + "/theirs " + card + "/" + temporary), 0);
        }
    });
    QVERIFY(group.stage({source, card, mode}, folder.get()).ok());
    QVERIFY(!temporary.empty());
    QVERIFY(group.syncDestinationsAtEnd());
    const std::vector<TransferGroup::Outcome> finished = group.takeFinished();
    QCOMPARE(finished.size(), std::size_t(1));
    QVERIFY(!finished[0].result.ok());
    QVERIFY2(finished[0].result.reason().kind == FailureKind::TemporarySwapped,
             finished[0].result.reason().describe().c_str());
    QVERIFY(!exists(card + "/theirs"));
    QCOMPARE(readFile(source), content(1 << 20, 7)); // the source stays
    if (swapAt == TransferStep::DataWritten) {
        QVERIFY(!exists(card + "/video.mp4"));
        QCOMPARE(readFile(card + "/" + temporary), std::string("14 bytes only!")); // theirs too
    } else {
        // Renamed before it could be seen: theirs, whole, under the name, and not reported ours.
        QCOMPARE(readFile(card + "/video.mp4"), std::string("14 bytes only!"));
    }
}

void TestSharedDestination::moveIntoItsOwnFolderThroughABindMountStays() {
    if (!runningAsRoot()) {
        QSKIP("needs root to bind-mount a folder");
    }
    FaultTree tree;
    const std::string folder = tree.folder("photos");
    const std::string other = tree.folder("other-path");
    QCOMPARE(::mount(folder.c_str(), other.c_str(), nullptr, MS_BIND, nullptr), 0);
    struct Unmount {
        std::string target;
        ~Unmount() { ::umount2(target.c_str(), MNT_DETACH); }
    } unmount{other};
    QVERIFY(createFile(folder + "/README", "readme"));
    const Result<std::string> moved = transferFile(folder + "/README", other, TransferMode::Move);
    QVERIFY2(moved.ok(), moved.ok() ? "" : moved.reason().describe().c_str());
    QCOMPARE(readFile(folder + "/README"), std::string("readme"));
    QVERIFY(!exists(folder + "/README (2)"));
}

QTEST_GUILESS_MAIN(TestSharedDestination)
#include "test_shared_destination.moc"
