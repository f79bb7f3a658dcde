// SPDX-License-Identifier: GPL-3.0-or-later
// The preview and the sort over the same cases, row for row: what the preview says of each row
// (where it goes, the twin it is skipped for, that it stays, why it fails) is what the sort then
// did, as its journal and its failures tell.
#include "commands/sort_plan.h"
#include "commands/sort_run.h"
#include "platform/journal/sort_journal.h"
#include "tests/support/files.h"
#include "tests/support/mounts.h"

#include <QTest>

#include <fcntl.h>
#include <map>
#include <set>
#include <unistd.h>

using namespace brelk;
using namespace brelk::testing;

namespace {

// Plans a sort and then runs it over the same list, base folder and choices, and compares the two
// for each source. Every table row becomes a Case, from which checkAsPreviewed builds the files,
// checks the plan against the expected strings and then sorts for real. What the sort did is seen
// through JournaledHost, which hands it the choices and gathers failures and notes by source path,
// and through the journal read back afterwards. The plan must come first, since the sort changes
// the very folders the plan describes.
class JournaledHost : public SortHost {
public:
    // The journal is borrowed and must outlive the host; the choices are copied.
    JournaledHost(SortJournal* journal, const SortChoices& choices)
        : journal_(journal), choices_(choices) {}
    void serviceEvents() override {}
    // The sort is never asked to stop, so checkAsPreviewed can insist that it completed.
    bool stopRequested() const override { return false; }
    void showProgress(int) override {}
    void showSource(const std::string&) override {}
    SortRule rule() const override { return choices_.rule; }
    bool monthLevel() const override { return false; }
    bool dayLevel() const override { return false; }
    TransferMode mode() const override { return choices_.mode; }
    bool skipIdentical() const override { return choices_.skipIdentical; }
    TransferObserver* observer() override { return nullptr; }
    // Keyed by source path: a second failure of the same source would replace the first.
    void reportFailure(const std::string& source, const Failure& failure) override {
        failures[source] = failure;
    }
    SortJournal* journal() override { return journal_; }
    bool companions() const override { return choices_.companions; }
    std::optional<PathTemplate> nameTemplate() const override { return choices_.names; }
    void reportNote(const FileNote& note) override {
        // Only this kind of note has a counterpart in the plan, nameLikeTaken; the others are
        // dropped.
        if (note.kind == NoteKind::CompanionNameTaken) {
            likeTaken.insert(note.source);
        }
    }

    std::map<std::string, Failure> failures;
    std::set<std::string> likeTaken; // companions whose name after their photo's was taken

private:
    SortJournal* journal_;
    SortChoices choices_;
};

// A sparse file of `bytes`: a size limit is met without writing gigabytes.
bool makeSparse(const std::string& path, off_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The length is set without writing data. A failed open skips ftruncate, and the descriptor is
    // closed whether or not ftruncate worked.
    const bool made = fd >= 0 && ::ftruncate(fd, bytes) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return made;
}

// One source as the table gives it: "path=content", "path=" (listed but gone), "path->target"
// (a link, the target relative to the source folder), "path#4G" (a sparse file over 4 GiB).
bool makeSource(const std::string& folder, const QString& entry, std::string& path) {
    // The forms are tried in this order, so "->" or '#' anywhere in an entry, even in its content,
    // decides how it is read. `path` is set in each form, also for a file that is deliberately not
    // made.
    if (entry.contains("->")) {
        path = folder + entry.section("->", 0, 0).toStdString();
        const std::string target = entry.section("->", 1).toStdString();
        // A relative target is joined to the source folder, not to the link's own:
        // "a/link.jpg->a/real.jpg" points at folder + "a/real.jpg". The target must not be empty,
        // as front() is called on it.
        return makeFolders(parentOf(path)) &&
               makeLink(target.front() == '/' ? target : folder + target, path);
    }
    if (entry.contains('#')) {
        path = folder + entry.section('#', 0, 0).toStdString();
        // 4 << 30 is 4294967296, plus 1 makes two bytes more than the 4294967295 a FAT32 file can
        // hold. The off_t keeps the shift from overflowing an int. The text after '#' is not read.
        return makeFolders(parentOf(path)) && makeSparse(path, (off_t(4) << 30) + 1);
    }
    path = folder + entry.section('=', 0, 0).toStdString();
    const std::string content = entry.section('=', 1).toStdString();
    // Empty content means that nothing is created and still counts as success, so a table cannot
    // ask for an existing empty file.
    return content.empty() ||
           (makeFolders(parentOf(path)) && writeFile(path, content, 1161691200)); // 2006-10-24
}

// Gives the extension in lower case without its dot: "a/IMG_0003.JPG.xmp" gives "xmp". A dot
// before the last slash belongs to a folder, so "a.b/c" gives an empty string.
std::string extensionOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return QString::fromStdString(path.substr(dot + 1)).toLower().toStdString();
}

// The callers fill this by position, and several neighbouring fields are bools: a changed order
// would still compile and silently swap their meaning.
struct Case {
    QStringList sources;
    QStringList existing;
    bool move = false;
    bool skipIdentical = false;
    DiskKind disk = DiskKind::Ext4;
    bool sourcesInBase = false;
    // One string per source, in the order of `sources`.
    QStringList expected;
    bool companions = false;
    QString names; // a name template; empty: none
};

// Declared here because the test methods call it before its definition. A failed check inside it
// returns only from it, so each caller makes it its last statement.
void checkAsPreviewed(const Case& c);

} // namespace

// Lets QTest hold a DiskKind in a data column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(brelk::testing::DiskKind)

class TestPreviewMatchesSort : public QObject {
    Q_OBJECT
private slots:
    void eachRowAsPreviewed_data();
    void eachRowAsPreviewed();
    // Companions after their photo: its "(n)" when its name is taken, a name template's name,
    // or a free name of their own when the name after the photo's is taken.
    void companionsAsPreviewed_data();
    void companionsAsPreviewed();
    // Moved into the folder that holds them under a name template: a companion follows its
    // photo's new name rather than staying under its own.
    void companionsRenamedInTheirFolder();
};

void TestPreviewMatchesSort::eachRowAsPreviewed_data() {
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("existing"); // "path=content" below the destination
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("skipIdentical");
    QTest::addColumn<DiskKind>("disk");      // Ext4: the destination on the test's own disk
    QTest::addColumn<bool>("sourcesInBase"); // the sources lie in the destination's folders
    // Per row what the preview must say: "name" below the base, "=name" a twin, "stays", "!".
    QTest::addColumn<QStringList>("expected");

    // x.jpg and x (3).jpg exist, so the three sources get (2), (4) and (5), each counting the
    // names given just before it. "y (2).jpg" is taken as a whole name and becomes "y (2)
    // (2).jpg", while y.jpg is still free.
    QTest::newRow("taken names and the (n) series")
        << QStringList{"a/x.jpg=1", "b/x.jpg=2", "c/x.jpg=3", "d/y (2).jpg=4", "e/y.jpg=5"}
        << QStringList{"jpg/x.jpg=0", "jpg/x (3).jpg=9", "jpg/y (2).jpg=8"} << false << false
        << DiskKind::Ext4 << false
        << QStringList{"jpg/x (2).jpg", "jpg/x (4).jpg", "jpg/x (5).jpg", "jpg/y (2) (2).jpg",
                       "jpg/y.jpg"};
    // a/x.jpg differs from x.jpg but equals x (2).jpg, so the search for a twin has to go on past
    // the first taken name. "z" and "zz" differ, so z.jpg gets the next free name instead.
    QTest::newRow("twins along their series, copied and moved")
        << QStringList{"a/x.jpg=same", "b/x.jpg=other", "c/z.jpg=z"}
        << QStringList{"jpg/x.jpg=other", "jpg/x (2).jpg=same", "jpg/z.jpg=zz"} << true << true
        << DiskKind::Ext4 << false << QStringList{"=jpg/x (2).jpg", "=jpg/x.jpg", "jpg/z (2).jpg"};
    // The link to a folder and the one to nothing both fail. Folder b exists by the time of the
    // plan although its file is listed last, because all the sources are made first.
    QTest::newRow("links copied and moved")
        << QStringList{"a/real.jpg=r", "a/link.jpg->a/real.jpg", "a/dangling.jpg->a/none.jpg",
                       "a/folder.jpg->b", "b/k.png=k"}
        << QStringList{} << false << false << DiskKind::Ext4 << false
        << QStringList{"jpg/real.jpg", "jpg/link.jpg", "!", "!", "png/k.png"};
    // The link is listed before the file it points to, so its target is still in place when its
    // turn comes. A dangling link fails when moved, too.
    QTest::newRow("links moved as links")
        << QStringList{"a/link.jpg->a/real.jpg", "a/real.jpg=r", "a/dangling.jpg->a/none.jpg"}
        << QStringList{"jpg/link.jpg=taken"} << true << false << DiskKind::Ext4 << false
        << QStringList{"jpg/link (2).jpg", "jpg/real.jpg", "!"};
    // The files already in jpg/ are where the extension rule would put them; c.png lies in the
    // base itself and has to move.
    QTest::newRow("moved into the folders that hold them")
        << QStringList{"jpg/a.jpg=1", "jpg/b.jpg=2", "c.png=3"} << QStringList{} << true << false
        << DiskKind::Ext4 << true << QStringList{"stays", "stays", "png/c.png"};
    // a.jpg is never created, and b.txt needs a folder where a file named txt stands. The last row
    // shows that neither failure ends the sort.
    QTest::newRow("a source gone, a file where a folder goes")
        << QStringList{"a.jpg=", "b.txt=1", "c.png=2"} << QStringList{"txt=a file"} << false
        << false << DiskKind::Ext4 << false << QStringList{"!", "!", "png/c.png"};
    // ':' and '?' become '_', so A_B.jpg meets the a_b.jpg made just before it and gets (2).
    // img.jpg meets IMG.JPG, then "Img (2).jpg" in another case, and ends at (3).
    QTest::newRow("FAT: too large, names made safe, letter case ignored")
        << QStringList{"big.jpg#4G", "a/a:b.jpg=1", "b/A_B.jpg=2",
                       "c/q?.jpg=3", "d/IMG.JPG=4", "e/img.jpg=5"}
        << QStringList{"jpg/Img (2).jpg=0"} << false << false << DiskKind::Fat32 << false
        << QStringList{"!",          "jpg/a_b.jpg", "jpg/A_B (2).jpg",
                       "jpg/q_.jpg", "jpg/IMG.JPG", "jpg/img (3).jpg"};
    // The twin is expected under the source's spelling, Photo.jpg, though the file there was made
    // as photo.jpg; on this disk both names open the same file.
    QTest::newRow("exFAT: letter case ignored, twins under another case")
        << QStringList{"a/Photo.jpg=p", "b/PHOTO.JPG=q", "c/t:1.jpg=t"}
        << QStringList{"jpg/photo.jpg=p"} << false << true << DiskKind::ExFat << false
        << QStringList{"=jpg/Photo.jpg", "jpg/PHOTO (2).JPG", "jpg/t_1.jpg"};
}

void TestPreviewMatchesSort::eachRowAsPreviewed() {
    QFETCH(QStringList, sources);
    QFETCH(QStringList, existing);
    QFETCH(bool, move);
    QFETCH(bool, skipIdentical);
    QFETCH(DiskKind, disk);
    QFETCH(bool, sourcesInBase);
    QFETCH(QStringList, expected);
    checkAsPreviewed(
        {sources, existing, move, skipIdentical, disk, sourcesInBase, expected, false, {}});
}

void TestPreviewMatchesSort::companionsAsPreviewed_data() {
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("move");
    QTest::addColumn<DiskKind>("disk");
    QTest::addColumn<QString>("names");
    // As above; " *" after a companion whose name after its photo's was taken (a note).
    QTest::addColumn<QStringList>("expected");

    // Two forms of companion: one replaces the photo's extension, the other is added after it.
    // With the photo at "IMG_0003 (2).JPG" they become "IMG_0003 (2).xmp" and "IMG_0003
    // (2).JPG.xmp".
    const QStringList pair{"a/IMG_0003.JPG=p", "a/IMG_0003.xmp=x", "a/IMG_0003.JPG.xmp=y"};
    for (const DiskKind disk : {DiskKind::Ext4, DiskKind::Fat32}) {
        const QByteArray on = disk == DiskKind::Ext4 ? " (ext4)" : " (FAT32)";
        QTest::newRow("the photo's name taken" + on)
            << pair << QStringList{"jpg/IMG_0003.JPG=0"} << false << disk << QString()
            << QStringList{"jpg/IMG_0003 (2).JPG", "jpg/IMG_0003 (2).xmp",
                           "jpg/IMG_0003 (2).JPG.xmp"};
        // With (2) taken as well the photo goes to (3), and the companions follow it there
        // although their lower names are free.
        QTest::newRow("the photo's name taken, moved" + on)
            << pair << QStringList{"jpg/IMG_0003.JPG=0", "jpg/IMG_0003 (2).JPG=0"} << true << disk
            << QString()
            << QStringList{"jpg/IMG_0003 (3).JPG", "jpg/IMG_0003 (3).xmp",
                           "jpg/IMG_0003 (3).JPG.xmp"};
        // The photo keeps its name. Only the companion whose name is taken moves on to (2) and is
        // marked; the other still follows the photo.
        QTest::newRow("only the companion's name taken" + on)
            << pair << QStringList{"jpg/IMG_0003.xmp=0"} << false << disk << QString()
            << QStringList{"jpg/IMG_0003.JPG", "jpg/IMG_0003 (2).xmp *", "jpg/IMG_0003.JPG.xmp"};
        // The photo becomes (2), but the name its .xmp would then have is taken. The companion
        // falls back to its own name, which is free, and is marked even though that name has no
        // number.
        QTest::newRow("both taken" + on)
            << pair << QStringList{"jpg/IMG_0003.JPG=0", "jpg/IMG_0003 (2).xmp=0"} << false << disk
            << QString()
            << QStringList{"jpg/IMG_0003 (2).JPG", "jpg/IMG_0003.xmp *",
                           "jpg/IMG_0003 (2).JPG.xmp"};
        // Companions go with the photo of their own folder: those from b/ get (2) like b's photo,
        // although a's companions have the same names.
        QTest::newRow("two photos of one name from two folders" + on)
            << QStringList{"a/IMG_0003.JPG=1", "a/IMG_0003.xmp=2", "b/IMG_0003.JPG=3",
                           "b/IMG_0003.JPG.xmp=4", "b/IMG_0003.xmp=5"}
            << QStringList{} << false << disk << QString()
            << QStringList{"jpg/IMG_0003.JPG", "jpg/IMG_0003.xmp", "jpg/IMG_0003 (2).JPG",
                           "jpg/IMG_0003 (2).JPG.xmp", "jpg/IMG_0003 (2).xmp"};
        // The leading file also decides the folder: the MOV goes to heic/ and the JPG to dng/, not
        // to folders of their own extensions.
        QTest::newRow("a Live Photo and a RAW's twin" + on)
            << QStringList{"c/IMG_1.HEIC=h", "c/IMG_1.MOV=m", "c/L1.DNG=d", "c/L1.JPG=j"}
            << QStringList{"heic/IMG_1.HEIC=0", "dng/L1.DNG=0"} << false << disk << QString()
            << QStringList{"heic/IMG_1 (2).HEIC", "heic/IMG_1 (2).MOV", "dng/L1 (2).DNG",
                           "dng/L1 (2).JPG"};
        // The number is added to the name the template gives: 2006_IMG_0003.JPG is taken, so all
        // three continue from "2006_IMG_0003 (2)".
        QTest::newRow("a name template" + on)
            << pair << QStringList{"jpg/2006_IMG_0003.JPG=0"} << false << disk << "{year}_{name}"
            << QStringList{"jpg/2006_IMG_0003 (2).JPG", "jpg/2006_IMG_0003 (2).xmp",
                           "jpg/2006_IMG_0003 (2).JPG.xmp"};
    }
    // IMG_0003.XMP belongs to img_0003.jpg despite the different case. It takes over the photo's
    // spelling of the name but keeps its own extension, giving "img_0003 (2).XMP".
    QTest::newRow("FAT32: letter case and names made safe")
        << QStringList{"a/img_0003.jpg=p", "a/IMG_0003.XMP=x", "b/a:b.jpg=q", "b/a:b.xmp=r"}
        << QStringList{"jpg/IMG_0003.JPG=0", "jpg/a_b.jpg=0"} << false << DiskKind::Fat32
        << QString()
        << QStringList{"jpg/img_0003 (2).jpg", "jpg/img_0003 (2).XMP", "jpg/a_b (2).jpg",
                       "jpg/a_b (2).xmp"};
}

void TestPreviewMatchesSort::companionsAsPreviewed() {
    QFETCH(QStringList, sources);
    QFETCH(QStringList, existing);
    QFETCH(bool, move);
    QFETCH(DiskKind, disk);
    QFETCH(QString, names);
    QFETCH(QStringList, expected);
    checkAsPreviewed({sources, existing, move, false, disk, false, expected, true, names});
}

void TestPreviewMatchesSort::companionsRenamedInTheirFolder() {
    // The source folder is already the right one, so only the template's new name makes these
    // files move instead of staying.
    checkAsPreviewed({QStringList{"jpg/IMG_0003.JPG=p", "jpg/IMG_0003.xmp=x"},
                      {},
                      true,
                      false,
                      DiskKind::Ext4,
                      true,
                      QStringList{"jpg/2006_IMG_0003.JPG", "jpg/2006_IMG_0003.xmp"},
                      true,
                      "{year}_{name}"});
}

namespace {

void checkAsPreviewed(const Case& c) {
    const QStringList& sources = c.sources;
    const DiskKind disk = c.disk;
    const TestTree root;
    // `card` is null for Ext4; the destination is then a plain folder of the test tree.
    BRELK_MAKE_DISK_IF(disk != DiskKind::Ext4, card, disk, root.path("card"));
    const std::string base = (card ? card->path() : root.folder("to")) + "/";
    for (const QString& entry : c.existing) {
        const std::string path = base + entry.section('=', 0, 0).toStdString();
        QVERIFY(makeFolders(parentOf(path)));
        QVERIFY(writeFile(path, entry.section('=', 1).toStdString()));
    }
    const std::string from = c.sourcesInBase ? base : root.folder("from") + "/";
    ResultsList list;
    // Sources take rows 1 to n and row 0 is left alone, hence the extra row and the `row - 1`
    // below.
    list.setRowCount(static_cast<int>(sources.size()) + 1);
    for (int row = 1; row <= sources.size(); ++row) {
        std::string path;
        QVERIFY2(makeSource(from, sources.at(row - 1), path), path.c_str());
        list.setCell(ResultsList::Path, row, path);
        // The same day that makeSource stamps on the files, so {year} is 2006 whichever of the two
        // it is taken from.
        list.setCell(ResultsList::Modified, row, "24.10.2006");
        list.setCell(ResultsList::Extension, row, extensionOf(path));
    }
    SortChoices choices;
    choices.rule = SortRule::Extension;
    choices.mode = c.move ? TransferMode::Move : TransferMode::Copy;
    choices.skipIdentical = c.skipIdentical;
    choices.companions = c.companions;
    if (!c.names.isEmpty()) {
        const TemplateParse parsed = parseTemplate(c.names.toStdString(), TemplateUse::Name);
        QVERIFY(parsed.ok());
        choices.names = parsed.value;
    }

    const SortPlan plan = planSort(list, list.rowCount(), base, DateSettings{}, choices);
    QVERIFY(plan.completed);
    QCOMPARE(plan.rows.size(), static_cast<std::size_t>(sources.size()));
    QStringList said;
    for (const PlannedRow& row : plan.rows) {
        // Cuts the base off: base + "jpg/" leaves "jpg/". The min keeps substr from throwing when
        // a row's folder is shorter than the base, as an empty one would be.
        const std::string below = row.folder.substr(std::min(base.size(), row.folder.size()));
        switch (row.step) {
        case PlannedStep::Transfer:
            said << QString::fromStdString(below + row.name + (row.nameLikeTaken ? " *" : ""));
            break;
        case PlannedStep::SkipIdentical:
            said << QString::fromStdString("=" + below + row.name);
            break;
        case PlannedStep::Stays:
            said << "stays";
            break;
        // No table expects "-" or the "~" below, so a plan with either step fails the comparison
        // after the loop.
        case PlannedStep::SkipClutter:
            said << "-";
            break;
        case PlannedStep::SkipSorted:
            said << QString::fromStdString("~" + row.twin);
            break;
        case PlannedStep::Fails:
            said << "!";
            break;
        }
    }
    // Checked against the table before sorting: a plan and a sort that agree on the same wrong
    // answer would otherwise pass.
    QCOMPARE(said, c.expected);

    Result<std::unique_ptr<SortJournal>> journal =
        SortJournal::open(root.path("state/journal.sqlite"));
    QVERIFY(journal);
    JournaledHost host(journal.value().get(), choices);
    // Takes the same list, base and default date settings as planSort; the choices reach it
    // through the host.
    const Result<SortSummary> sorted =
        runSortRows(list, list.rowCount(), base, DateSettings{}, host);
    // The sort id is dereferenced on the next line, so it has to be present.
    QVERIFY(sorted && sorted.value().completed && sorted.value().sortId);
    const Result<std::vector<JournalFile>> files = journal.value()->files(*sorted.value().sortId);
    QVERIFY(files);
    std::map<std::string, JournalFile> done;
    for (const JournalFile& file : files.value()) {
        done[file.source] = file;
    }
    for (const PlannedRow& row : plan.rows) {
        const QByteArray where = QByteArray::fromStdString(row.source);
        const auto failed = host.failures.find(row.source);
        const auto recorded = done.find(row.source);
        // It is not enough that the sort failed too: the kind and the error number must be the
        // ones the preview gave. A failed row needs no journal entry, so the rest is skipped.
        if (row.step == PlannedStep::Fails) {
            QVERIFY2(failed != host.failures.end(), where);
            QCOMPARE(failed->second.kind, row.failure->kind);
            QCOMPARE(failed->second.error, row.failure->error);
            continue;
        }
        // The preview promised that this row would work, so any failure reported for it ends the
        // test with the sort's own reason.
        if (failed != host.failures.end()) {
            QFAIL((where + ": " + failed->second.describe().c_str()).constData());
        }
        if (row.step == PlannedStep::Stays) {
            // Nothing to record: the file is where it was.
            QVERIFY2(exists(row.source), where);
            // A record is allowed for a file that stays, but only one that names the source itself
            // as its destination.
            QVERIFY2(recorded == done.end() || recorded->second.destination == row.source, where);
            continue;
        }
        QVERIFY2(recorded != done.end(), where);
        // For a skipped file the recorded destination is its twin, so the same comparison serves
        // both steps; the fate on the next line tells them apart.
        QCOMPARE(recorded->second.destination, row.folder + row.name);
        QCOMPARE(recorded->second.fate,
                 row.step == PlannedStep::SkipIdentical ? FileFate::Identical : FileFate::Done);
        QVERIFY2(exists(row.folder + row.name), where);
        // Compared in both directions: a note the preview did not announce fails as much as an
        // announced one that never came.
        QCOMPARE(host.likeTaken.count(row.source) != 0, row.nameLikeTaken);
    }
}

} // namespace

QTEST_GUILESS_MAIN(TestPreviewMatchesSort)
#include "test_preview_matches_sort.moc"
