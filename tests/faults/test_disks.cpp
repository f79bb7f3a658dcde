// SPDX-License-Identifier: GPL-3.0-or-later
// One transfer onto each kind of disk a person sorts onto: ext4, tmpfs, a FAT32 or exFAT card,
// an NTFS disk, each made for real for its case (a loop device, FUSE) and taken down after it.
// Copies, moves from another disk and moves on the disk itself, of the files that trip file
// systems up: a name taken, also in another case; a ':' in the name; an empty file; a file with
// an ACL and an attribute; a sparse file; a file too big for FAT32; files moved off a card.
// After each, the common checks of the fault runs (nothing lost, replaced or partial, no
// temporary left), then the name, the reason's language, the permissions, times, attributes
// and room the file kept.
#include "disk_checks.h"
#include "tests/support/mounts.h"
#include "text/failure_text.h"

#include <QTest>

#include <cstdlib>

#include <fstream>
#include <memory>
#include <sys/xattr.h>

using namespace brelk;
using namespace brelk::faults;
using brelk::testing::DiskKind;
using brelk::testing::TestDisk;

namespace {

enum class Placement { Copy, MoveAcross, MoveWithin };
enum class Kind {
    Taken,
    TakenInOtherCase,
    Colon,
    Empty,
    AclAndAttribute,
    LongAclAndAttribute,
    Sparse
};

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr mode_t kUmask = 022;
constexpr const char* kAttribute = "user.brelk.note";
// The owner reads and writes, one named user too, the owning group nothing (the mask rw- lifts
// the group bits of the mode to rw-): a copy without the ACL must not hand the group rw-.
constexpr const char* kAcl = "u::rw-,u:nobody:rw-,g::---,m::rw-,o::---";

const char* placementName(Placement placement) {
    switch (placement) {
    case Placement::Copy:
        return "copy";
    case Placement::MoveAcross:
        return "move from another disk";
    case Placement::MoveWithin:
        return "move on the disk";
    }
    return "?";
}

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Taken:
        return "name taken";
    case Kind::TakenInOtherCase:
        return "name taken in other case";
    case Kind::Colon:
        return "':' in the name";
    case Kind::Empty:
        return "empty, set-id bits";
    case Kind::AclAndAttribute:
        return "ACL and user attribute";
    case Kind::LongAclAndAttribute:
        return "long ACL and user attribute";
    case Kind::Sparse:
        return "sparse";
    }
    return "?";
}

struct SourceFile {
    std::string name;
    std::string taken; // a name already in the destination folder, or empty
    mode_t mode = 0664;
};

SourceFile sourceFor(Kind kind) {
    switch (kind) {
    case Kind::Taken:
        return {"a.jpg", "a.jpg"};
    case Kind::TakenInOtherCase:
        return {"IMG_1.JPG", "img_1.jpg"};
    case Kind::Colon:
        return {"12:30 a.jpg", {}};
    case Kind::Empty:
        return {"empty.jpg", {}, 06755};
    case Kind::AclAndAttribute:
        return {"acl.jpg", {}, 0640};
    case Kind::LongAclAndAttribute:
        return {"long-acl.jpg", {}, 0640};
    case Kind::Sparse:
        return {"sparse.jpg", {}};
    }
    return {};
}

// The name the file must arrive under.
std::string expectedName(Kind kind, const testing::DiskTraits& destination) {
    switch (kind) {
    case Kind::Taken:
        return "a (2).jpg";
    case Kind::TakenInOtherCase:
        return destination.caseInsensitive ? "IMG_1 (2).JPG" : "IMG_1.JPG";
    case Kind::Colon:
        return destination.colonRefused ? "12_30 a.jpg" : "12:30 a.jpg";
    default:
        return sourceFor(kind).name;
    }
}

// Writes a new file; its mode where the disk keeps modes, its time last. Sparse: 4 MiB with
// 4 KiB of data at its start, middle and end, holes between (where the disk holds holes).
bool makeFile(const std::string& path, const std::string& data, mode_t mode,
              const testing::DiskTraits& disk, bool sparse = false) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    if (sparse) {
        const std::uint64_t size = 4 * kMiB;
        for (const std::uint64_t at : {std::uint64_t{0}, size / 2, size - 4 * kKiB}) {
            ok = ok && ::pwrite(fd, data.data(), 4 * kKiB, static_cast<off_t>(at)) ==
                           static_cast<ssize_t>(4 * kKiB);
        }
    } else {
        ok = data.empty() ||
             ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    }
    if (disk.holdsModes) {
        ok = ok && ::fchmod(fd, mode) == 0;
    }
    ok = ::close(fd) == 0 && ok;
    const timespec times[2] = {{kOctober2006, 0}, {kOctober2006, 0}};
    return ok && ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// The modification time 2006-10-24 12:00 UTC as the disk of `folder` gives it back: fusefat
// keeps local time and is an hour off in summer time, and a copy can only do as well.
std::time_t timeAsKeptBy(const std::string& folder) {
    const std::string probe = folder + "/time probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    const timespec times[2] = {{kOctober2006, 0}, {kOctober2006, 0}};
    struct stat info {};
    const bool ok = ::futimens(fd, times) == 0 && ::fstat(fd, &info) == 0;
    ::close(fd);
    ::unlink(probe.c_str());
    return ok ? info.st_mtim.tv_sec : -1;
}

Snapshot snapshotOf(std::initializer_list<const TestDisk*> disks) {
    Snapshot all;
    for (const TestDisk* disk : disks) {
        if (disk != nullptr) {
            all.merge(takeSnapshot(disk->path()));
        }
    }
    return all;
}

RunRecord oneRow(const std::string& source, const Result<std::string>& result) {
    RunRecord record;
    record.listed = {source};
    if (!result) {
        record.failures << failurePrefix(source) +
                               QString::fromStdString(failureText(result.reason()));
    }
    return record;
}

// kAcl with forty more named users, numbers no account needs to have.
std::string longAcl() {
    std::string acl = kAcl;
    for (int user = 20000; user < 20040; ++user) {
        acl += ",u:";
        acl += std::to_string(user);
        acl += ":r--";
    }
    return acl;
}

// The disk the sources of a copy or of a move from another disk are on: a tmpfs, or an ext4
// when the destination is the tmpfs. Both keep modes, ACLs, attributes and holes.
DiskKind otherDiskFor(DiskKind destination) {
    return destination == DiskKind::Tmpfs ? DiskKind::Ext4 : DiskKind::Tmpfs;
}

const std::vector<DiskKind> kAllDisks = {DiskKind::Ext4, DiskKind::Tmpfs, DiskKind::Fat32,
                                         DiskKind::ExFat, DiskKind::Ntfs};

} // namespace

Q_DECLARE_METATYPE(brelk::testing::DiskKind)
Q_DECLARE_METATYPE(Placement)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(brelk::TransferMode)

class TestDisks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void disksComeDown_data();
    void disksComeDown();

    void onEachDisk_data();
    void onEachDisk();
    void tooBigForFat32_data();
    void tooBigForFat32();
    void movedOffACard_data();
    void movedOffACard();
    void aclThatCannotCome_data();
    void aclThatCannotCome();

private:
    std::unique_ptr<FaultTree> tree_;
};

void TestDisks::initTestCase() {
    // The copy's mode is the source's under the umask: a known one makes it known.
    ::umask(kUmask);
}

void TestDisks::init() {
    tree_ = std::make_unique<FaultTree>();
    QVERIFY(tree_->valid());
}

void TestDisks::cleanup() {
    tree_.reset();
}

// The fixture itself: a disk with a file written on it is, at the end of its case, unmounted, its
// loop device freed, its image and folder gone, so that no case leaves a mount behind for the next
// one (or for the machine).
void TestDisks::disksComeDown_data() {
    QTest::addColumn<DiskKind>("disk");
    for (const DiskKind disk : {DiskKind::Ext4, DiskKind::Tmpfs, DiskKind::Fat32, DiskKind::ExFat,
                                DiskKind::Ntfs, DiskKind::Ramfs}) {
        QTest::newRow(testing::traitsOf(disk).name) << disk;
    }
}

void TestDisks::disksComeDown() {
    QFETCH(DiskKind, disk);
    const Watchdog watchdog(60);
    const std::string mountPoint = tree_->path("disks/destination");
    std::string device;
    std::string image;
    {
        BRELK_MAKE_DISK(made, disk, mountPoint);
        device = made->device();
        image = made->image();
        QVERIFY(makeFile(made->path() + "/a.jpg", content(100000, 1), 0644, made->traits()));
    }
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        QVERIFY2(line.find(" " + mountPoint + " ") == std::string::npos, line.c_str());
    }
    if (!device.empty()) {
        // A freed loop device has no backing file (FUSE daemons may take a moment to let go).
        const std::string backing = "/sys/block/" + lastComponent(device) + "/loop/backing_file";
        QTRY_VERIFY_WITH_TIMEOUT(::access(backing.c_str(), F_OK) != 0, 5000);
    }
    struct stat info {};
    QVERIFY(image.empty() || ::stat(image.c_str(), &info) != 0);
    QVERIFY(::stat(mountPoint.c_str(), &info) != 0);
}

void TestDisks::onEachDisk_data() {
    QTest::addColumn<DiskKind>("disk");
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<Kind>("kind");
    for (const DiskKind disk : kAllDisks) {
        for (const Placement placement :
             {Placement::Copy, Placement::MoveAcross, Placement::MoveWithin}) {
            for (const Kind kind :
                 {Kind::Taken, Kind::TakenInOtherCase, Kind::Colon, Kind::Empty,
                  Kind::AclAndAttribute, Kind::LongAclAndAttribute, Kind::Sparse}) {
                // A FAT card can't hold a ':' in a name to begin with.
                if (placement == Placement::MoveWithin && kind == Kind::Colon &&
                    testing::traitsOf(disk).colonRefused) {
                    continue;
                }
                QTest::addRow("%s, %s: %s", testing::traitsOf(disk).name, placementName(placement),
                              kindName(kind))
                    << disk << placement << kind;
            }
        }
    }
}

void TestDisks::onEachDisk() {
    QFETCH(DiskKind, disk);
    QFETCH(Placement, placement);
    QFETCH(Kind, kind);
    const Watchdog watchdog(120); // a FUSE program that stops answering would hang the case

    BRELK_MAKE_DISK(destination, disk, tree_->path("disks/destination"));
    BRELK_MAKE_DISK(other, otherDiskFor(disk), tree_->path("disks/other"));
    const TestDisk& sourceDisk = placement == Placement::MoveWithin ? *destination : *other;
    const testing::DiskTraits& into = destination->traits();
    const testing::DiskTraits& from = sourceDisk.traits();

    const std::string folder = destination->path() + "/2006";
    QVERIFY(makeFolders(folder));
    QVERIFY(makeFolders(sourceDisk.path() + "/src"));
    const SourceFile file = sourceFor(kind);
    const std::string source = sourceDisk.path() + "/src/" + file.name;
    const std::string data = kind == Kind::Empty ? std::string() : content(20 * kKiB, 7);
    QVERIFY2(makeFile(source, data, file.mode, from, kind == Kind::Sparse), source.c_str());
    if (kind == Kind::AclAndAttribute || kind == Kind::LongAclAndAttribute) {
        // The long ones pass the first buffer the transfer reads them into.
        const bool longOnes = kind == Kind::LongAclAndAttribute;
        if (from.holdsAcls) {
            const auto set =
                testing::runTool({"setfacl", "--set", longOnes ? longAcl() : kAcl, source});
            if (!set.started) {
                QSKIP("setfacl (package acl) is missing");
            }
            QVERIFY2(set.ok(), set.output.c_str());
        }
        if (from.holdsUserXattrs) {
            const std::string note = longOnes ? content(300, 3) : "kept";
            QVERIFY(::setxattr(source.c_str(), kAttribute, note.data(), note.size(), 0) == 0);
        }
        const timespec times[2] = {{kOctober2006, 0}, {kOctober2006, 0}};
        QVERIFY(::utimensat(AT_FDCWD, source.c_str(), times, 0) == 0);
    }
    if (!file.taken.empty()) {
        QVERIFY(makeFile(folder + "/" + file.taken, content(300, 99), 0644, into));
    }
    struct stat sourceInfo {};
    QVERIFY(::stat(source.c_str(), &sourceInfo) == 0);
    const Access sourceAccess = accessOf(source);
    const std::string sourceAcl = attribute(source, kAclAttribute);
    const std::string sourceNote = attribute(source, kAttribute);
    const QByteArray sourceDigest = takeSnapshot(sourceDisk.path() + "/src")[source].digest;

    const TransferMode mode =
        placement == Placement::Copy ? TransferMode::Copy : TransferMode::Move;
    const Snapshot before = snapshotOf({destination.get(), other.get()});
    const Result<std::string> result = transferFile(source, folder, mode);
    const Snapshot after = snapshotOf({destination.get(), other.get()});

    if (!result) {
        QFAIL(("failed: " + failureText(result.reason()) + "\n   " +
               russianProblem(failureText(result.reason())))
                  .c_str());
    }
    Expectation expect;
    expect.mode = mode;
    CHECK_RUN(before, after, oneRow(source, result), expect);

    const std::string arrived = result.value();
    QCOMPARE(QString::fromStdString(arrived),
             QString::fromStdString(folder + "/" + expectedName(kind, into)));
    const auto found = after.find(arrived);
    QVERIFY2(found != after.end(), ("not found at " + arrived).c_str());
    QVERIFY2(found->second.digest == sourceDigest, "the bytes differ from the source's");

    // What the file kept: every shortfall is listed, so that one row shows all of them.
    std::vector<std::string> problems;
    struct stat info {};
    QVERIFY(::stat(arrived.c_str(), &info) == 0);
    const std::time_t diskTime = timeAsKeptBy(folder);
    // A driver that gives back another time than it was given (fusefat, an hour off in summer)
    // can't keep a time through a move on its own disk: the time it showed for the source is
    // set again after the rename, which it stamps with the current time, and comes back off by
    // that same hour once more. Within that hour the move kept it.
    const bool drifts = placement == Placement::MoveWithin && diskTime != kOctober2006;
    if (drifts ? std::abs(info.st_mtim.tv_sec - sourceInfo.st_mtim.tv_sec) > 3600
               : info.st_mtim.tv_sec != diskTime) {
        problems.push_back("modification time " + std::to_string(info.st_mtim.tv_sec) + ", not " +
                           std::to_string(diskTime));
    }
    const bool keepsAll = mode == TransferMode::Move;
    const auto octal = [](mode_t bits) { return QString::number(bits, 8).toStdString(); };
    if (into.holdsModes) {
        const mode_t wanted =
            keepsAll ? sourceInfo.st_mode & 07777 : sourceInfo.st_mode & 0777 & ~kUmask;
        if ((keepsAll || !sourceAccess.hasAcl) && (info.st_mode & 07777) != wanted) {
            problems.push_back("mode " + octal(info.st_mode & 07777) + ", not " + octal(wanted));
        }
        if (const std::string opened = moreOpenThan(accessOf(arrived), sourceAccess);
            !opened.empty()) {
            problems.push_back("more open than its source: " + opened);
        }
    }
    if (keepsAll && into.holdsAcls && attribute(arrived, kAclAttribute) != sourceAcl) {
        problems.push_back("the ACL was not kept");
    }
    if (keepsAll && into.holdsUserXattrs && from.holdsUserXattrs &&
        attribute(arrived, kAttribute) != sourceNote) {
        problems.push_back(std::string(kAttribute) + " was not kept");
    }
    if (kind == Kind::Sparse && into.holdsHoles && from.holdsHoles &&
        static_cast<std::uint64_t>(info.st_blocks) * 512 > 256 * kKiB) {
        problems.push_back("the holes were filled: " +
                           std::to_string(static_cast<std::uint64_t>(info.st_blocks) / 2) +
                           " KiB on disk for 12 KiB of data");
    }
    QVERIFY2(problems.empty(), joined(problems).constData());
}

// FAT32 holds no file of 4 GiB or more: the transfer must say so in Russian and leave nothing.
void TestDisks::tooBigForFat32_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::newRow("copy") << TransferMode::Copy;
    QTest::newRow("move from another disk") << TransferMode::Move;
}

void TestDisks::tooBigForFat32() {
    QFETCH(TransferMode, mode);
    const Watchdog watchdog(300);
    BRELK_MAKE_DISK(card, DiskKind::Fat32, tree_->path("disks/card"));
    BRELK_MAKE_DISK(other, DiskKind::Tmpfs, tree_->path("disks/other"));
    const std::string source = other->path() + "/film.mp4";
    {
        const std::string data = content(4 * kKiB, 3);
        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        const bool written = ::pwrite(fd, data.data(), data.size(), off_t{4} << 30) ==
                             static_cast<ssize_t>(data.size());
        ::close(fd);
        QVERIFY(written);
    }
    struct stat sourceInfo {};
    QVERIFY(::stat(source.c_str(), &sourceInfo) == 0);
    // Only the card is compared name by name: hashing 4 GiB of holes twice would take minutes.
    const Snapshot before = takeSnapshot(card->path());
    const Result<std::string> result = transferFile(source, card->path(), mode);
    const Snapshot after = takeSnapshot(card->path());

    if (result) {
        QFAIL(("a 4 GiB file arrived on FAT32 at " + result.value()).c_str());
    }
    Expectation expect;
    expect.mode = mode;
    expect.failing = {{source, ""}};
    CHECK_RUN(before, after, oneRow(source, result), expect);
    struct stat now {};
    QVERIFY2(::stat(source.c_str(), &now) == 0, "the source is gone");
    QVERIFY(now.st_ino == sourceInfo.st_ino && now.st_size == sourceInfo.st_size &&
            now.st_mtim.tv_sec == sourceInfo.st_mtim.tv_sec);
    const std::string problem = russianProblem(failureText(result.reason()));
    QVERIFY2(problem.empty(), problem.c_str());
}

// Files moved off a memory card: the card gives every file a made-up mode (fusefat 0700,
// exfat-fuse 0777), which must not make the moved files writable by everybody.
void TestDisks::movedOffACard_data() {
    QTest::addColumn<DiskKind>("card");
    QTest::addColumn<DiskKind>("disk");
    for (const DiskKind card : {DiskKind::Fat32, DiskKind::ExFat}) {
        for (const DiskKind disk : {DiskKind::Ext4, DiskKind::Tmpfs}) {
            QTest::addRow("%s to %s", testing::traitsOf(card).name, testing::traitsOf(disk).name)
                << card << disk;
        }
    }
}

void TestDisks::movedOffACard() {
    QFETCH(DiskKind, card);
    QFETCH(DiskKind, disk);
    const Watchdog watchdog(120);
    BRELK_MAKE_DISK(from, card, tree_->path("disks/card"));
    BRELK_MAKE_DISK(into, disk, tree_->path("disks/destination"));
    QVERIFY(makeFolders(from->path() + "/DCIM/100CANON"));
    std::vector<std::string> sources;
    std::map<std::string, std::time_t> times; // as the card gives them
    for (const auto& [name, size] : std::vector<std::pair<std::string, std::size_t>>{
             {"IMG_0001.JPG", 300 * kKiB}, {"IMG_0002.JPG", 0}, {"MVI_0003.MOV", 3 * kMiB}}) {
        sources.push_back(from->path() + "/DCIM/100CANON/" + name);
        QVERIFY(makeFile(sources.back(), content(size, static_cast<unsigned>(size)), 0644,
                         from->traits()));
        struct stat info {};
        QVERIFY(::stat(sources.back().c_str(), &info) == 0);
        times[name] = info.st_mtim.tv_sec;
    }
    const Snapshot before = snapshotOf({from.get(), into.get()});
    RunRecord record;
    std::vector<std::string> arrived;
    for (const std::string& source : sources) {
        const Result<std::string> result = transferFile(source, into->path(), TransferMode::Move);
        record.listed.push_back(source);
        if (result) {
            arrived.push_back(result.value());
        } else {
            record.failures << failurePrefix(source) +
                                   QString::fromStdString(failureText(result.reason()));
            const std::string problem = russianProblem(failureText(result.reason()));
            QVERIFY2(problem.empty(), problem.c_str());
        }
    }
    const Snapshot after = snapshotOf({from.get(), into.get()});
    Expectation expect;
    expect.mode = TransferMode::Move;
    CHECK_RUN(before, after, record, expect);
    for (const std::string& path : arrived) {
        struct stat info {};
        QVERIFY(::stat(path.c_str(), &info) == 0);
        QVERIFY2(
            (info.st_mode & S_IWOTH) == 0,
            (path + " is writable by everybody: " + std::to_string(info.st_mode & 07777)).c_str());
        QCOMPARE(static_cast<long long>(info.st_mtim.tv_sec),
                 static_cast<long long>(times[lastComponent(path)]));
    }
}

// A disk that keeps modes but no ACL: the group's bits of the source's mode are its ACL's mask
// (rw-), while the owning group itself may only read. Kept as they are, the bits would let the
// group write. The attribute that can't come is left behind without a word.
void TestDisks::aclThatCannotCome_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::newRow("copy") << TransferMode::Copy;
    QTest::newRow("move from another disk") << TransferMode::Move;
}

void TestDisks::aclThatCannotCome() {
    QFETCH(TransferMode, mode);
    const Watchdog watchdog(120);
    BRELK_MAKE_DISK(from, DiskKind::Tmpfs, tree_->path("disks/other"));
    BRELK_MAKE_DISK(into, DiskKind::Ramfs, tree_->path("disks/destination"));
    const std::string source = from->path() + "/shared.jpg";
    QVERIFY(makeFile(source, content(5000, 5), 0644, from->traits()));
    const auto set =
        testing::runTool({"setfacl", "--set", "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::r--", source});
    if (!set.started) {
        QSKIP("setfacl (package acl) is missing");
    }
    QVERIFY2(set.ok(), set.output.c_str());
    QVERIFY(::setxattr(source.c_str(), kAttribute, "kept", 4, 0) == 0);
    const Access sourceAccess = accessOf(source);
    QCOMPARE(sourceAccess.group, 4u);

    const Snapshot before = snapshotOf({from.get(), into.get()});
    const Result<std::string> result = transferFile(source, into->path(), mode);
    const Snapshot after = snapshotOf({from.get(), into.get()});
    if (!result) {
        QFAIL(("failed: " + failureText(result.reason()) + "\n   " +
               russianProblem(failureText(result.reason())))
                  .c_str());
    }
    Expectation expect;
    expect.mode = mode;
    CHECK_RUN(before, after, oneRow(source, result), expect);
    const std::string opened = moreOpenThan(accessOf(result.value()), sourceAccess);
    QVERIFY2(opened.empty(), opened.c_str());
}

QTEST_GUILESS_MAIN(TestDisks)
#include "test_disks.moc"
