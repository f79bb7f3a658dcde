// SPDX-License-Identifier: GPL-3.0-or-later
// A power cut in the middle of a sort and just after it. Sources and destination are ext4 disks
// on loop devices; at the cut, each device's bytes are copied past every cache (O_DIRECT), as a
// cut at that moment would leave them. Each copy is then repaired with fsck and mounted
// read-only, and must show: every file under a final name whole, and every source gone from
// its disk with a whole copy under a final name. Just before the cut the journals are committed
// (as ext4 does on its own every few seconds): the names the sort gave are then on the disks,
// while file data not yet synced is not.
#include "disk_checks.h"
#include "platform/journal/sort_journal.h"
#include "run_harness.h"
#include "tests/support/mounts.h"

#include <QProgressBar>

using namespace brelk;
using namespace brelk::faults;
using brelk::testing::DiskKind;
using brelk::testing::TestDisk;

Q_DECLARE_METATYPE(brelk::TransferMode)

namespace {

constexpr int kFiles = 30;
constexpr std::size_t kKiB = 1024;

// The names in the date folder the sort fills (asked before every row: no file is read).
std::size_t filesIn(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    std::size_t count = 0;
    while (dir != nullptr && ::readdir(dir) != nullptr) {
        ++count;
    }
    if (dir != nullptr) {
        ::closedir(dir);
    }
    return count > 2 ? count - 2 : 0; // "." and ".."
}

// `count` photos of October 2006 in `folder`, file i of size(i) bytes; their digests by name
// (as many as were made).
std::map<std::string, QByteArray> makePhotos(const std::string& folder,
                                             const std::function<std::size_t(int)>& size,
                                             int count = kFiles) {
    std::map<std::string, QByteArray> made;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i + 1);
        const std::string data = content(size(i), static_cast<unsigned>(i + 1));
        if (createFile(folder + "/" + name, data, kOctober2006)) {
            made[name] = digestOf(data);
        }
    }
    return made;
}

// File i of a case's photos: some hundred KiB each, or 1 to 4 KiB each for many files.
std::size_t photoSize(int files, int i) {
    const auto index = static_cast<std::size_t>(i);
    return files <= kFiles ? (200 + 10 * index) * kKiB : 1 * kKiB + (index % 4) * kKiB;
}

// The bytes of both disks at one moment, the source's first: what it lost by then the
// destination can only have had longer to receive.
struct Cut {
    std::string label;
    std::string sourceImage;
    std::string destinationImage;
    std::string problem;
};

// Commits the journal of the folder's disk with what was done to the folder. On ext4 (ordered
// data) that writes the folder's names and the data of blocks already allocated, but not the
// data still waiting for its blocks (delayed allocation): what the kernel's own commit every
// few seconds does, at a moment the test chooses.
bool commitJournal(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return ok;
}

// `touched`: the folders whose journal is committed first; none for a cut that comes before
// the kernel's own commit.
Cut cutPower(const std::string& label, const TestDisk& source, const TestDisk& destination,
             const std::string& folder, const std::vector<std::string>& touched) {
    Cut cut{
        label, folder + "/" + label + "-source.img", folder + "/" + label + "-destination.img", {}};
    for (const std::string& path : touched) {
        if (!commitJournal(path)) {
            cut.problem += "fsync of the folder " + path + " failed; ";
        }
    }
    for (const auto& [disk, image] :
         {std::pair{&source, cut.sourceImage}, std::pair{&destination, cut.destinationImage}}) {
        const auto copied = testing::copyDeviceBytes(disk->device(), image);
        if (!copied.ok()) {
            cut.problem += "dd of " + disk->device() + " failed: " + copied.output;
        }
    }
    return cut;
}

// What the disks show after the cut, once repaired; every problem found.
// With `allArrived`, every source must also have its whole copy under a final name; with
// `allMoved`, every source must be gone from its disk too.
std::vector<std::string> inspect(const Cut& cut, const std::string& folder,
                                 const std::map<std::string, QByteArray>& sources,
                                 bool allArrived = false, bool allMoved = false) {
    std::vector<std::string> problems;
    const auto problem = [&](const std::string& text) {
        problems.push_back(cut.label + ": " + text);
    };
    std::map<std::string, std::unique_ptr<TestDisk>> mounted;
    for (const auto& [role, image] :
         {std::pair{"source", cut.sourceImage}, std::pair{"destination", cut.destinationImage}}) {
        const auto checked = testing::checkExt4Image(image);
        if (!checked.ok()) {
            problem(std::string("fsck of the ") + role + " disk failed (" +
                    std::to_string(checked.exitCode) + "): " + checked.output);
            continue;
        }
        auto disk = TestDisk::mountExt4Image(image, folder + "/" + cut.label + "-" + role, true);
        if (!disk->ready()) {
            problem(disk->problem());
            continue;
        }
        mounted[role] = std::move(disk);
    }
    if (mounted.size() != 2) {
        return problems;
    }
    // Every file under a final name is whole; fsck's finds in lost+found are not named.
    std::map<std::string, QByteArray> whole; // name -> digest, of the destination's files
    std::vector<std::string> broken;
    std::size_t named = 0;
    const std::string destination = mounted["destination"]->path();
    for (const auto& [path, entry] : takeSnapshot(destination)) {
        const std::string name = lastComponent(path);
        if (entry.type != 'f' || name.rfind('.', 0) == 0 ||
            path.rfind(destination + "/lost+found/", 0) == 0) {
            continue;
        }
        ++named;
        const auto source = sources.find(name);
        if (source == sources.end() || source->second != entry.digest) {
            broken.push_back(path.substr(destination.size()) + " (" + std::to_string(entry.size) +
                             " bytes)");
            continue;
        }
        whole[name] = entry.digest;
    }
    if (!broken.empty()) {
        std::string some;
        for (std::size_t i = 0; i < broken.size() && i < 3; ++i) {
            some += (i > 0 ? ", " : "") + broken[i];
        }
        problem(std::to_string(broken.size()) + " of " + std::to_string(named) +
                " files under a final name are not whole, e.g. " + some);
    }
    if (allArrived && whole.size() != sources.size()) {
        problem(std::to_string(sources.size() - whole.size()) + " of " +
                std::to_string(sources.size()) + " files have no whole copy under a final name");
    }
    // A source that is gone has its whole copy; one that is there is itself whole.
    const Snapshot left = takeSnapshot(mounted["source"]->path() + "/src");
    std::size_t stayed = 0;
    for (const auto& [name, digest] : sources) {
        const auto there = left.find(mounted["source"]->path() + "/src/" + name);
        if (there == left.end()) {
            if (whole.count(name) == 0) {
                problem("lost: the source " + name + " is gone and has no whole copy");
            }
        } else if (there->second.digest != digest) {
            problem("the source " + name + " is damaged");
        } else {
            ++stayed;
        }
    }
    if (allMoved && stayed > 0) {
        problem(std::to_string(stayed) + " of " + std::to_string(sources.size()) +
                " moved sources are still on their disk");
    }
    return problems;
}

} // namespace

class TestPowerCut : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cutDuringAndAfterASort_data();
    void cutDuringAndAfterASort();
    void cutAtTheEndKeepsEveryName_data();
    void cutAtTheEndKeepsEveryName();
    void journalKnowsEveryNamedFile_data();
    void journalKnowsEveryNamedFile();

private:
    std::unique_ptr<FaultTree> tree_;
};

void TestPowerCut::init() {
    tree_ = std::make_unique<FaultTree>();
    QVERIFY(tree_->valid());
}

void TestPowerCut::cleanup() {
    tree_.reset();
}

// Photos of some hundred KiB, and small files in groups of a thousand: a copy's group then waits
// for its sync while the next group is written.
void TestPowerCut::cutDuringAndAfterASort_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<int>("files");
    QTest::newRow("copy") << TransferMode::Copy << kFiles;
    QTest::newRow("move from another disk") << TransferMode::Move << kFiles;
    QTest::newRow("copy of 2,500 small files") << TransferMode::Copy << 2500;
    QTest::newRow("move of 2,500 small files from another disk") << TransferMode::Move << 2500;
}

void TestPowerCut::cutDuringAndAfterASort() {
    QFETCH(TransferMode, mode);
    QFETCH(int, files);
    const Watchdog watchdog(300);
    BRELK_MAKE_DISK(sourceDisk, DiskKind::Ext4, tree_->path("disks/source"), 64, "commit=1");
    BRELK_MAKE_DISK(destination, DiskKind::Ext4, tree_->path("disks/destination"), 128, "commit=1");
    const std::string cuts = tree_->folder("cuts");
    const std::string src = sourceDisk->path() + "/src";
    QVERIFY(makeFolders(src));
    const std::map<std::string, QByteArray> sources = makePhotos(
        src, [files](int i) { return photoSize(files, i); }, files);
    QCOMPARE(sources.size(), static_cast<std::size_t>(files));
    // The sources are on the disk before the sort: a cut may only lose what the sort did.
    ::sync();

    const std::string base = destination->path() + "/sorted";
    RunSpec spec({src}, base, mode);
    const std::vector<std::string> touched = {src, base + "/2006"};
    std::vector<Cut> taken;
    // Half-way through the rows: with files given their names in groups, that may be before
    // any has one, or after some have.
    spec.whileSorting = [&](TForm1& form) {
        if (!taken.empty() || control<QProgressBar>(form, "ProgressBar1")->value() < files / 2) {
            return;
        }
        taken.push_back(cutPower("middle", *sourceDisk, *destination, cuts, touched));
    };
    const RunRecord run = searchThenSort(spec);
    taken.push_back(cutPower("after", *sourceDisk, *destination, cuts, touched));

    QCOMPARE(run.listed.size(), static_cast<std::size_t>(files));
    QVERIFY2(run.failures.isEmpty() && run.errors.isEmpty(),
             qPrintable((run.failures + run.errors).join('\n')));
    QVERIFY2(taken.size() == 2, "the sort never reached half of its rows");
    QCOMPARE(filesIn(base + "/2006"), static_cast<std::size_t>(files));
    std::vector<std::string> problems;
    for (const Cut& cut : taken) {
        QVERIFY2(cut.problem.empty(), cut.problem.c_str());
        const auto found = inspect(cut, cuts, sources);
        problems.insert(problems.end(), found.begin(), found.end());
    }
    QVERIFY2(problems.empty(), joined(problems).constData());
}

// The stick pulled the moment the sort says it is done, before the kernel commits anything on
// its own (a commit interval of ten minutes): every file must be there under its final name,
// and a moved one gone from the source disk (else a snapshot shows it in both places).
void TestPowerCut::cutAtTheEndKeepsEveryName_data() {
    cutDuringAndAfterASort_data();
}

void TestPowerCut::cutAtTheEndKeepsEveryName() {
    QFETCH(TransferMode, mode);
    QFETCH(int, files);
    const Watchdog watchdog(300);
    BRELK_MAKE_DISK(sourceDisk, DiskKind::Ext4, tree_->path("disks/source"), 64, "commit=600");
    BRELK_MAKE_DISK(destination, DiskKind::Ext4, tree_->path("disks/destination"), 128,
                    "commit=600");
    const std::string cuts = tree_->folder("cuts");
    const std::string src = sourceDisk->path() + "/src";
    QVERIFY(makeFolders(src));
    const std::map<std::string, QByteArray> sources = makePhotos(
        src, [files](int i) { return files <= kFiles ? 64 * kKiB : photoSize(files, i); }, files);
    QCOMPARE(sources.size(), static_cast<std::size_t>(files));
    ::sync();

    const RunRecord run = searchThenSort(RunSpec({src}, destination->path() + "/sorted", mode));
    const Cut cut = cutPower("end", *sourceDisk, *destination, cuts, {});

    QVERIFY2(run.failures.isEmpty() && run.errors.isEmpty(),
             qPrintable((run.failures + run.errors).join('\n')));
    QVERIFY2(cut.problem.empty(), cut.problem.c_str());
    // A move is done once its sources are gone on their disk too, not just in its cache.
    const std::vector<std::string> problems =
        inspect(cut, cuts, sources, true, mode == TransferMode::Move);
    QVERIFY2(problems.empty(), joined(problems).constData());
}

// The sorts' journal on a disk that loses power with the sort's disks, part way through a move:
// each file that has its name in the destination after the cut is in the journal, and a file
// moved within its disk there under the inode it has now, by which an undo finds it.
void TestPowerCut::journalKnowsEveryNamedFile_data() {
    QTest::addColumn<bool>("sameDisk");
    QTest::newRow("move within one disk") << true;
    QTest::newRow("move from another disk") << false;
}

void TestPowerCut::journalKnowsEveryNamedFile() {
    QFETCH(bool, sameDisk);
    const Watchdog watchdog(300);
    // No commit of its own on the disk of the sorts' journal: only what SQLite synced is there.
    BRELK_MAKE_DISK(sourceDisk, DiskKind::Ext4, tree_->path("disks/source"), 64, "commit=600");
    BRELK_MAKE_DISK(destination, DiskKind::Ext4, tree_->path("disks/destination"), 128, "commit=1");
    const std::string cuts = tree_->folder("cuts");
    const TestDisk& filesDisk = sameDisk ? *destination : *sourceDisk;
    const std::string src = filesDisk.path() + "/src";
    QVERIFY(makeFolders(src));
    const std::map<std::string, QByteArray> sources =
        makePhotos(src, [](int) { return 16 * kKiB; });
    QCOMPARE(sources.size(), std::size_t{kFiles});
    // The journal on the source disk: the cut takes it as it takes the files.
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(sourceDisk->path() + "/state"));
    ::sync();

    const std::string base = destination->path() + "/sorted";
    RunSpec spec({src}, base, TransferMode::Move);
    std::vector<Cut> taken;
    // The disks' own journals are committed with the names given so far, as the kernel does
    // every few seconds; the sorts' journal, on the source disk, has only what it synced.
    const std::vector<std::string> touched = {src, base + "/2006"};
    spec.whileSorting = [&](TForm1& form) {
        if (taken.empty() && control<QProgressBar>(form, "ProgressBar1")->value() >= kFiles / 2) {
            taken.push_back(cutPower("middle", *sourceDisk, *destination, cuts, touched));
        }
    };
    const RunRecord run = searchThenSort(spec);
    qputenv("XDG_STATE_HOME", savedState);
    QVERIFY2(run.failures.isEmpty() && run.errors.isEmpty(),
             qPrintable((run.failures + run.errors).join('\n')));
    QVERIFY2(taken.size() == 1, "the sort never reached half of its rows");
    QVERIFY2(taken[0].problem.empty(), taken[0].problem.c_str());

    std::map<std::string, std::unique_ptr<TestDisk>> mounted;
    for (const auto& [role, image] : {std::pair{"source", taken[0].sourceImage},
                                      std::pair{"destination", taken[0].destinationImage}}) {
        const auto checked = testing::checkExt4Image(image);
        QVERIFY2(checked.ok(), checked.output.c_str());
        mounted[role] = TestDisk::mountExt4Image(image, cuts + "/" + role, false);
        QVERIFY2(mounted[role]->ready(), mounted[role]->problem().c_str());
    }
    Result<std::unique_ptr<SortJournal>> opened =
        SortJournal::open(mounted["source"]->path() + "/state/brelk/journal.sqlite");
    QVERIFY(opened);
    const Result<std::vector<JournalSort>> sorts = opened.value()->sorts();
    QVERIFY(sorts && sorts.value().size() == 1);
    const Result<std::vector<JournalFile>> files = opened.value()->files(sorts.value()[0].id);
    QVERIFY(files);
    std::map<std::string, JournalFile> byName;
    for (const JournalFile& file : files.value()) {
        byName[lastComponent(file.source)] = file;
    }
    const std::string named = mounted["destination"]->path() + "/sorted";
    std::vector<std::string> problems;
    std::size_t seen = 0;
    for (const auto& [path, entry] : takeSnapshot(named)) {
        const std::string name = lastComponent(path);
        if (entry.type != 'f' || name.rfind('.', 0) == 0) {
            continue;
        }
        ++seen;
        const auto known = byName.find(name);
        if (known == byName.end()) {
            problems.push_back(name + " has its name, but the journal lost it");
            continue;
        }
        struct stat info {};
        QCOMPARE(::lstat(path.c_str(), &info), 0);
        const JournalFile& file = known->second;
        const bool found = (sameDisk && file.sourceStamp &&
                            file.sourceStamp->inode == static_cast<std::uint64_t>(info.st_ino)) ||
                           (file.destinationStamp && file.destinationStamp->inode ==
                                                         static_cast<std::uint64_t>(info.st_ino)) ||
                           !sameDisk;
        if (!found) {
            problems.push_back(name + " is in the journal under another inode");
        }
    }
    qInfo("%zu of %d files had their names at the cut", seen, kFiles);
    QVERIFY2(problems.empty(), joined(problems).constData());
}

QTEST_MAIN(TestPowerCut)
#include "test_power_cut.moc"
