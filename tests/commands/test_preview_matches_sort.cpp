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
#include <unistd.h>

using namespace brelk;
using namespace brelk::testing;

namespace {

class JournaledHost : public SortHost {
public:
    JournaledHost(SortJournal* journal, const SortChoices& choices)
        : journal_(journal), choices_(choices) {}
    void serviceEvents() override {}
    bool stopRequested() const override { return false; }
    void showProgress(int) override {}
    void showSource(const std::string&) override {}
    SortRule rule() const override { return choices_.rule; }
    bool monthLevel() const override { return false; }
    bool dayLevel() const override { return false; }
    TransferMode mode() const override { return choices_.mode; }
    bool skipIdentical() const override { return choices_.skipIdentical; }
    TransferObserver* observer() override { return nullptr; }
    void reportFailure(const std::string& source, const Failure& failure) override {
        failures[source] = failure;
    }
    SortJournal* journal() override { return journal_; }

    std::map<std::string, Failure> failures;

private:
    SortJournal* journal_;
    SortChoices choices_;
};

// A sparse file of `bytes`: a size limit is met without writing gigabytes.
bool makeSparse(const std::string& path, off_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool made = fd >= 0 && ::ftruncate(fd, bytes) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return made;
}

// One source as the table gives it: "path=content", "path=" (listed but gone), "path->target"
// (a link, the target relative to the source folder), "path#4G" (a sparse file over 4 GiB).
bool makeSource(const std::string& folder, const QString& entry, std::string& path) {
    if (entry.contains("->")) {
        path = folder + entry.section("->", 0, 0).toStdString();
        const std::string target = entry.section("->", 1).toStdString();
        return makeFolders(parentOf(path)) &&
               makeLink(target.front() == '/' ? target : folder + target, path);
    }
    if (entry.contains('#')) {
        path = folder + entry.section('#', 0, 0).toStdString();
        return makeFolders(parentOf(path)) && makeSparse(path, (off_t(4) << 30) + 1);
    }
    path = folder + entry.section('=', 0, 0).toStdString();
    const std::string content = entry.section('=', 1).toStdString();
    return content.empty() ||
           (makeFolders(parentOf(path)) && writeFile(path, content, 1161691200)); // 2006-10-24
}

std::string extensionOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return QString::fromStdString(path.substr(dot + 1)).toLower().toStdString();
}

} // namespace

Q_DECLARE_METATYPE(brelk::testing::DiskKind)

class TestPreviewMatchesSort : public QObject {
    Q_OBJECT
private slots:
    void eachRowAsPreviewed_data();
    void eachRowAsPreviewed();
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

    QTest::newRow("taken names and the (n) series")
        << QStringList{"a/x.jpg=1", "b/x.jpg=2", "c/x.jpg=3", "d/y (2).jpg=4", "e/y.jpg=5"}
        << QStringList{"jpg/x.jpg=0", "jpg/x (3).jpg=9", "jpg/y (2).jpg=8"} << false << false
        << DiskKind::Ext4 << false
        << QStringList{"jpg/x (2).jpg", "jpg/x (4).jpg", "jpg/x (5).jpg", "jpg/y (2) (2).jpg",
                       "jpg/y.jpg"};
    QTest::newRow("twins along their series, copied and moved")
        << QStringList{"a/x.jpg=same", "b/x.jpg=other", "c/z.jpg=z"}
        << QStringList{"jpg/x.jpg=other", "jpg/x (2).jpg=same", "jpg/z.jpg=zz"} << true << true
        << DiskKind::Ext4 << false << QStringList{"=jpg/x (2).jpg", "=jpg/x.jpg", "jpg/z (2).jpg"};
    QTest::newRow("links copied and moved")
        << QStringList{"a/real.jpg=r", "a/link.jpg->a/real.jpg", "a/dangling.jpg->a/none.jpg",
                       "a/folder.jpg->b", "b/k.png=k"}
        << QStringList{} << false << false << DiskKind::Ext4 << false
        << QStringList{"jpg/real.jpg", "jpg/link.jpg", "!", "!", "png/k.png"};
    QTest::newRow("links moved as links")
        << QStringList{"a/link.jpg->a/real.jpg", "a/real.jpg=r", "a/dangling.jpg->a/none.jpg"}
        << QStringList{"jpg/link.jpg=taken"} << true << false << DiskKind::Ext4 << false
        << QStringList{"jpg/link (2).jpg", "jpg/real.jpg", "!"};
    QTest::newRow("moved into the folders that hold them")
        << QStringList{"jpg/a.jpg=1", "jpg/b.jpg=2", "c.png=3"} << QStringList{} << true << false
        << DiskKind::Ext4 << true << QStringList{"stays", "stays", "png/c.png"};
    QTest::newRow("a source gone, a file where a folder goes")
        << QStringList{"a.jpg=", "b.txt=1", "c.png=2"} << QStringList{"txt=a file"} << false
        << false << DiskKind::Ext4 << false << QStringList{"!", "!", "png/c.png"};
    QTest::newRow("FAT: too large, names made safe, letter case ignored")
        << QStringList{"big.jpg#4G", "a/a:b.jpg=1", "b/A_B.jpg=2",
                       "c/q?.jpg=3", "d/IMG.JPG=4", "e/img.jpg=5"}
        << QStringList{"jpg/Img (2).jpg=0"} << false << false << DiskKind::Fat32 << false
        << QStringList{"!",          "jpg/a_b.jpg", "jpg/A_B (2).jpg",
                       "jpg/q_.jpg", "jpg/IMG.JPG", "jpg/img (3).jpg"};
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
    const TestTree root;
    BRELK_MAKE_DISK_IF(disk != DiskKind::Ext4, card, disk, root.path("card"));
    const std::string base = (card ? card->path() : root.folder("to")) + "/";
    for (const QString& entry : existing) {
        const std::string path = base + entry.section('=', 0, 0).toStdString();
        QVERIFY(makeFolders(parentOf(path)));
        QVERIFY(writeFile(path, entry.section('=', 1).toStdString()));
    }
    const std::string from = sourcesInBase ? base : root.folder("from") + "/";
    ResultsList list;
    list.setRowCount(static_cast<int>(sources.size()) + 1);
    for (int row = 1; row <= sources.size(); ++row) {
        std::string path;
        QVERIFY2(makeSource(from, sources.at(row - 1), path), path.c_str());
        list.setCell(ResultsList::Path, row, path);
        list.setCell(ResultsList::Modified, row, "24.10.2006");
        list.setCell(ResultsList::Extension, row, extensionOf(path));
    }
    SortChoices choices;
    choices.rule = SortRule::Extension;
    choices.mode = move ? TransferMode::Move : TransferMode::Copy;
    choices.skipIdentical = skipIdentical;

    const SortPlan plan = planSort(list, list.rowCount(), base, DateSettings{}, choices);
    QVERIFY(plan.completed);
    QCOMPARE(plan.rows.size(), static_cast<std::size_t>(sources.size()));
    QStringList said;
    for (const PlannedRow& row : plan.rows) {
        const std::string below = row.folder.substr(std::min(base.size(), row.folder.size()));
        switch (row.step) {
        case PlannedStep::Transfer:
            said << QString::fromStdString(below + row.name);
            break;
        case PlannedStep::SkipIdentical:
            said << QString::fromStdString("=" + below + row.name);
            break;
        case PlannedStep::Stays:
            said << "stays";
            break;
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
    QCOMPARE(said, expected);

    Result<std::unique_ptr<SortJournal>> journal =
        SortJournal::open(root.path("state/journal.sqlite"));
    QVERIFY(journal);
    JournaledHost host(journal.value().get(), choices);
    const Result<SortSummary> sorted =
        runSortRows(list, list.rowCount(), base, DateSettings{}, host);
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
        if (row.step == PlannedStep::Fails) {
            QVERIFY2(failed != host.failures.end(), where);
            QCOMPARE(failed->second.kind, row.failure->kind);
            QCOMPARE(failed->second.error, row.failure->error);
            continue;
        }
        if (failed != host.failures.end()) {
            QFAIL((where + ": " + failed->second.describe().c_str()).constData());
        }
        if (row.step == PlannedStep::Stays) {
            // Nothing to record: the file is where it was.
            QVERIFY2(exists(row.source), where);
            QVERIFY2(recorded == done.end() || recorded->second.destination == row.source, where);
            continue;
        }
        QVERIFY2(recorded != done.end(), where);
        QCOMPARE(recorded->second.destination, row.folder + row.name);
        QCOMPARE(recorded->second.fate,
                 row.step == PlannedStep::SkipIdentical ? FileFate::Identical : FileFate::Done);
        QVERIFY2(exists(row.folder + row.name), where);
    }
}

QTEST_GUILESS_MAIN(TestPreviewMatchesSort)
#include "test_preview_matches_sort.moc"
