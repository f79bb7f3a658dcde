// SPDX-License-Identifier: GPL-3.0-or-later
// A destination folder that went while its files waited is told as renamed (with where to) or as
// removed, on a local disk and through FUSE, whose programs know folders by their path.
#include "core/failure.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/open_folder.h"
#include "platform/transfer/name_placement.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"

#include <QTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

using namespace brelk;

// Opens a folder, changes what its path leads to, then asks folderGoneFailure what became of it.
// The data function crosses three disks with five fates, and the test reads each row back, acts it
// out and checks the answer against that fate. The descriptor has to be opened before the change,
// since afterwards the path may lead nowhere or to another folder.
Q_DECLARE_METATYPE(brelk::testing::DiskKind)

class TestGoneFolder : public QObject {
    Q_OBJECT
private slots:
    void goneFolderIsToldAsItWent_data();
    void goneFolderIsToldAsItWent();
};

enum class Went { Stays, Renamed, Removed, ReplacedByAnother, ReachedThroughALink };
Q_DECLARE_METATYPE(Went)

void TestGoneFolder::goneFolderIsToldAsItWent_data() {
    QTest::addColumn<testing::DiskKind>("kind");
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<Went>("went");
    struct Disk {
        const char* name;
        testing::DiskKind kind;
        bool onDisk;
    };
    // With onDisk false the folder lies in the test tree itself, not under its "disk" path.
    for (const Disk disk : {Disk{"local", testing::DiskKind::Ext4, false},
                            Disk{"FAT32", testing::DiskKind::Fat32, true},
                            Disk{"exFAT", testing::DiskKind::ExFat, true}}) {
        for (const auto& [what, went] :
             {std::pair{"stays", Went::Stays}, std::pair{"renamed", Went::Renamed},
              std::pair{"removed", Went::Removed},
              std::pair{"another made at its path", Went::ReplacedByAnother},
              std::pair{"reached through a link", Went::ReachedThroughALink}}) {
            // Values go in the order of the columns above; a row is named like "FAT32, renamed".
            QTest::addRow("%s, %s", disk.name, what) << disk.kind << disk.onDisk << went;
        }
    }
}

void TestGoneFolder::goneFolderIsToldAsItWent() {
    QFETCH(testing::DiskKind, kind);
    QFETCH(bool, onDisk);
    QFETCH(Went, went);
    const testing::TestTree root;
    BRELK_MAKE_DISK_IF(onDisk, disk, kind, root.path("disk"), 16);
    const std::string top = onDisk ? root.path("disk") : root.folder("top");
    const std::string day = top + "/day";
    QVERIFY(testing::makeFolder(day));
    std::string shown = day + "/";
    // The path shown now differs from the folder's own, top + "/day", though nothing moved:
    // comparing the two as text would wrongly tell a rename.
    if (went == Went::ReachedThroughALink) {
        QCOMPARE(::symlink(top.c_str(), root.path("link").c_str()), 0);
        shown = root.path("link/day/");
    }
    const FileDescriptor kept(openFolder(shown, O_PATH));
    QVERIFY(kept.valid());
    switch (went) {
    case Went::Stays:
    case Went::ReachedThroughALink:
        break;
    case Went::Renamed:
        QCOMPARE(std::rename(day.c_str(), (top + "/old").c_str()), 0);
        break;
    case Went::Removed:
        testing::removeTree(day);
        break;
    case Went::ReplacedByAnother:
        // The first folder moves aside, so the path exists again but leads to a folder other than
        // the kept one.
        QCOMPARE(std::rename(day.c_str(), (top + "/old").c_str()), 0);
        QVERIFY(testing::makeFolder(day));
        break;
    }
    const std::optional<Failure> gone = folderGoneFailure(ENOENT, kept.get(), shown);
    switch (went) {
    case Went::Stays:
    case Went::ReachedThroughALink:
        // gone is empty when this passes, so the message must not read it unconditionally.
        QVERIFY2(!gone, gone ? gone->describe().c_str() : "");
        break;
    case Went::Renamed:
    case Went::ReplacedByAnother:
        QVERIFY(gone);
        QCOMPARE(gone->kind, FailureKind::FolderRenamed);
        // The new path ends in a slash, as shown does: "day/" is told as "old/".
        QCOMPARE(gone->path, top + "/old/");
        break;
    case Went::Removed:
        QVERIFY(gone);
        // With no new place to name, the text is that of a plain ENOENT for the path shown.
        QCOMPARE(gone->describe(),
                 failureFromError(ENOENT, shown, FailureStep::PlacingInFolder).describe());
        break;
    }
    // Another errno than ENOENT is never put down to a rename.
    if (went == Went::Renamed) {
        // The same descriptor and path gave a failure with ENOENT above, so the errno alone
        // decides here.
        QVERIFY(!folderGoneFailure(EACCES, kept.get(), shown));
    }
}

QTEST_GUILESS_MAIN(TestGoneFolder)
#include "test_gone_folder.moc"
