// SPDX-License-Identifier: GPL-3.0-or-later
// Files skipped for their content: sorted into the destination before, or identical to a file
// anywhere in it or earlier in the run, through the sort's rows and a content index of its own.
#include "commands/sort_plan.h"
#include "commands/sort_run.h"
#include "tests/support/files.h"

#include <QDirIterator>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace brelk;

namespace {

// A host that sorts by extension into "<to>jpg/" with the content index in its own folder.
class TwinHost : public SortHost {
public:
    void serviceEvents() override {}
    bool stopRequested() const override { return stopWhileIndexing && indexed > 0; }
    void showProgress(int) override {}
    void showSource(const std::string&) override {}
    SortRule rule() const override { return SortRule::Extension; }
    bool monthLevel() const override { return false; }
    bool dayLevel() const override { return false; }
    TransferMode mode() const override { return transferMode; }
    bool skipIdentical() const override { return anywhere; }
    bool skipSorted() const override { return sorted; }
    std::string contentIndexPath() const override { return indexPath; }
    ContentIndex::Digester contentDigester() const override { return digester; }
    void showIndexing(const IndexWalk& walk) override { indexed = walk.files; }
    void reportSkipped(const SkippedFile& file) override { skipped.push_back(file); }
    TransferObserver* observer() override { return nullptr; }
    void reportFailure(const std::string& source, const brelk::Failure& failure) override {
        failures.push_back(source + ": " + failure.describe());
    }
    void sortEnded(const SortSummary& summary) override { ended = summary; }

    std::string indexPath;
    TransferMode transferMode = TransferMode::Copy;
    bool anywhere = false;
    bool sorted = false;
    bool stopWhileIndexing = false;
    ContentIndex::Digester digester;
    std::uint64_t indexed = 0;
    std::vector<SkippedFile> skipped;
    std::vector<std::string> failures;
    SortSummary ended;
};

ResultsList rowsOf(const std::vector<std::string>& sources) {
    ResultsList list;
    list.setRowCount(static_cast<int>(sources.size()) + 1);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        list.setCell(ResultsList::Path, static_cast<int>(i) + 1, sources[i]);
        list.setCell(ResultsList::Extension, static_cast<int>(i) + 1, "jpg");
    }
    return list;
}

// The files below `folder`, relative to it, sorted.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> names;
    QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        names.push_back(it.next().mid(static_cast<int>(folder.size())).toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Fixture {
    testing::TestTree tree;
    std::string card = tree.folder("card");
    std::string to = tree.folder("archive") + "/";
    TwinHost host;

    Fixture() { host.indexPath = tree.path("state/content-index.sqlite"); }

    // A photo on the card of its own bytes.
    // A file below the destination, with its folders.
    bool archived(const std::string& relative, const std::string& bytes) {
        const std::string path = to + relative;
        return testing::makeFolders(path.substr(0, path.rfind('/'))) &&
               testing::writeFile(path, bytes);
    }
    std::string photo(const std::string& name, const std::string& bytes) {
        const std::string path = card + "/" + name;
        testing::writeFile(path, bytes);
        return path;
    }
    SortSummary sort(const std::vector<std::string>& sources) {
        host.skipped.clear();
        const ResultsList list = rowsOf(sources);
        const Result<SortSummary> done =
            runSortRows(list, list.rowCount(), to, DateSettings{}, host);
        return done ? done.value() : SortSummary{};
    }
};

// A content shaped like a photo's: `seed` sets it, `size` its length.
std::string content(int seed, std::size_t size = 3000) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((seed * 131 + static_cast<int>(i) * 7) % 251);
    }
    return bytes;
}

} // namespace

class TestSortTwins : public QObject {
    Q_OBJECT

private slots:
    void featuresOffWriteNoIndex();
    void cardSortedAgainCopiesOnlyItsNewPhotos_data();
    void cardSortedAgainCopiesOnlyItsNewPhotos();
    void movedFileWithASortedTwinStaysWhereItIs();
    void twinsUnderOtherNamesAnywhereInTheDestination();
    void twinsWithinOneRun_data();
    void twinsWithinOneRun();
    void forcedCollisionIsDecidedByTheBytes();
    void stopWhileTheDestinationIsIndexed();
    void previewMarksWhatIsInTheArchive();
};

// A first start's sort (both off) opens no index and reads nothing more.
void TestSortTwins::featuresOffWriteNoIndex() {
    Fixture f;
    const SortSummary summary = f.sort({f.photo("a.jpg", content(1))});
    QCOMPARE(summary.copied, 1);
    QVERIFY(!testing::exists(f.host.indexPath));
}

void TestSortTwins::cardSortedAgainCopiesOnlyItsNewPhotos_data() {
    QTest::addColumn<bool>("anywhere");
    QTest::newRow("earlier imports") << false;
    QTest::newRow("earlier imports and twins anywhere") << true;
}

// A card sorted, sorted again (nothing copied, each file named where its content is), then
// with three new photos: only those are copied.
void TestSortTwins::cardSortedAgainCopiesOnlyItsNewPhotos() {
    QFETCH(bool, anywhere);
    Fixture f;
    f.host.sorted = true;
    f.host.anywhere = anywhere;
    std::vector<std::string> card;
    for (int i = 1; i <= 5; ++i) {
        card.push_back(f.photo("IMG_000" + std::to_string(i) + ".JPG", content(i)));
    }
    QCOMPARE(f.sort(card).copied, 5);
    const std::vector<std::string> first = filesBelow(f.to);
    QCOMPARE(first.size(), std::size_t{5});

    SortSummary again = f.sort(card);
    QCOMPARE(again.copied, 0);
    QCOMPARE(again.skipped.size(), std::size_t{5});
    QCOMPARE(f.host.skipped.size(), std::size_t{5});
    QCOMPARE(f.host.skipped[0].source, card[0]);
    QCOMPARE(f.host.skipped[0].twin, f.to + "jpg/IMG_0001.JPG");
    QCOMPARE(filesBelow(f.to), first);
    QVERIFY(f.host.failures.empty());

    for (int i = 6; i <= 8; ++i) {
        card.push_back(f.photo("IMG_000" + std::to_string(i) + ".JPG", content(i)));
    }
    again = f.sort(card);
    QCOMPARE(again.copied, 3);
    QCOMPARE(again.skipped.size(), std::size_t{5});
    QCOMPARE(filesBelow(f.to).size(), std::size_t{8});
    QVERIFY(!testing::exists(f.to + "jpg/IMG_0001 (2).JPG"));
    // Every source is still on the card.
    for (const std::string& source : card) {
        QVERIFY(testing::exists(source));
    }
}

// A move whose content was sorted before leaves its source on the card: the twin is a file an
// undo of this sort could not give back.
void TestSortTwins::movedFileWithASortedTwinStaysWhereItIs() {
    Fixture f;
    f.host.sorted = true;
    const std::string photo = f.photo("IMG_0001.JPG", content(1));
    QCOMPARE(f.sort({photo}).copied, 1);
    f.host.transferMode = TransferMode::Move;
    const SortSummary again = f.sort({photo});
    QCOMPARE(again.moved, 0);
    QCOMPARE(again.skipped.size(), std::size_t{1});
    QVERIFY(testing::exists(photo));
    QCOMPARE(filesBelow(f.to), std::vector<std::string>{"jpg/IMG_0001.JPG"});
}

// A destination Brelk never filled: indexed on first use (its progress shown), its twins found
// under any name in any folder. Without "twins anywhere", earlier imports know none of them.
void TestSortTwins::twinsUnderOtherNamesAnywhereInTheDestination() {
    Fixture f;
    QVERIFY(f.archived("2019/holiday/beach.jpg", content(1)));
    QVERIFY(f.archived("misc/IMG_0003 - Copy.JPG", content(3)));
    const std::vector<std::string> card = {f.photo("IMG_0001.JPG", content(1)),
                                           f.photo("IMG_0002.JPG", content(2)),
                                           f.photo("IMG_0003.JPG", content(3))};
    f.host.sorted = true;
    Fixture other; // the same files, only earlier imports asked for
    {
        QVERIFY(other.archived("2019/holiday/beach.jpg", content(1)));
        other.host.sorted = true;
        const SortSummary summary = other.sort({other.photo("IMG_0001.JPG", content(1))});
        QCOMPARE(summary.copied, 1);
        QVERIFY(summary.skipped.empty());
    }
    f.host.anywhere = true;
    const SortSummary summary = f.sort(card);
    QCOMPARE(f.host.indexed, std::uint64_t{2});
    QCOMPARE(summary.copied, 1);
    QCOMPARE(summary.skipped.size(), std::size_t{2});
    QCOMPARE(summary.skipped[0].twin, f.to + "2019/holiday/beach.jpg");
    QCOMPARE(summary.skipped[1].twin, f.to + "misc/IMG_0003 - Copy.JPG");
    QCOMPARE(filesBelow(f.to),
             (std::vector<std::string>{"2019/holiday/beach.jpg", "jpg/IMG_0002.JPG",
                                       "misc/IMG_0003 - Copy.JPG"}));
    // The sort's own copy is known to the next sort as one it sorted.
    f.host.anywhere = false;
    const SortSummary later = f.sort({f.photo("again.jpg", content(2))});
    QCOMPARE(later.skipped.size(), std::size_t{1});
    QCOMPARE(later.skipped[0].twin, f.to + "jpg/IMG_0002.JPG");
}

void TestSortTwins::twinsWithinOneRun_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("copies") << static_cast<int>(TransferMode::Copy);
    QTest::newRow("moves") << static_cast<int>(TransferMode::Move);
}

// Two files of one content in one run under other names: the second is skipped once the first
// is on disk, named where the first went; files of the same size and other bytes are copied.
void TestSortTwins::twinsWithinOneRun() {
    QFETCH(int, mode);
    Fixture f;
    f.host.anywhere = true;
    f.host.transferMode = static_cast<TransferMode>(mode);
    const std::vector<std::string> card = {
        f.photo("IMG_0003.JPG", content(3)), f.photo("IMG_0004.JPG", content(4)),
        f.photo("IMG_0003 - Copy.JPG", content(3)), f.photo("other.jpg", content(5)),
        f.photo("IMG_0004.JPG.bak.jpg", content(4))};
    const SortSummary summary = f.sort(card);
    QCOMPARE(summary.copied + summary.moved, 3);
    QCOMPARE(summary.skipped.size(), std::size_t{2});
    QCOMPARE(summary.skipped[0].source, card[2]);
    QCOMPARE(summary.skipped[0].twin, f.to + "jpg/IMG_0003.JPG");
    QCOMPARE(summary.skipped[1].twin, f.to + "jpg/IMG_0004.JPG");
    QCOMPARE(filesBelow(f.to),
             (std::vector<std::string>{"jpg/IMG_0003.JPG", "jpg/IMG_0004.JPG", "jpg/other.jpg"}));
    // Skipped sources stay, also in a move.
    QVERIFY(testing::exists(card[2]));
    QVERIFY(testing::exists(card[4]));
}

// Every file's digest made the same: only the bytes tell the twins, and a file of the same
// size and digest but other bytes is copied.
void TestSortTwins::forcedCollisionIsDecidedByTheBytes() {
    Fixture f;
    f.host.anywhere = true;
    f.host.digester = [](int, const std::function<bool()>&) {
        return Result<ContentDigest>::success(ContentDigest{1, 2});
    };
    QVERIFY(f.archived("old/a.jpg", content(1)));
    const std::vector<std::string> card = {
        f.photo("x.jpg", content(2)), f.photo("y.jpg", content(1)), f.photo("z.jpg", content(3))};
    const SortSummary summary = f.sort(card);
    QCOMPARE(summary.copied, 2);
    QCOMPARE(summary.skipped.size(), std::size_t{1});
    QCOMPARE(summary.skipped[0].source, card[1]);
    QCOMPARE(summary.skipped[0].twin, f.to + "old/a.jpg");
    QCOMPARE(testing::readFile(f.to + "jpg/x.jpg"), content(2));
    QCOMPARE(testing::readFile(f.to + "jpg/z.jpg"), content(3));
}

// A stop asked while a destination is indexed ends the sort before its first file.
void TestSortTwins::stopWhileTheDestinationIsIndexed() {
    Fixture f;
    for (int i = 0; i < 20; ++i) {
        QVERIFY(f.archived("old/" + std::to_string(i) + ".jpg", content(i)));
    }
    f.host.anywhere = true;
    f.host.stopWhileIndexing = true;
    const SortSummary summary = f.sort({f.photo("a.jpg", content(100))});
    QVERIFY(!summary.completed);
    QCOMPARE(summary.stop, StopReason::User);
    QCOMPARE(summary.copied, 0);
    QCOMPARE(summary.notDone, 1);
    QVERIFY(f.host.indexed < 20);
    QVERIFY(!testing::exists(f.to + "jpg"));
}

// The preview, writing nothing, says of a file sorted before where its content is, and of a
// new one where it would go; without the choice, both go.
void TestSortTwins::previewMarksWhatIsInTheArchive() {
    Fixture f;
    f.host.indexPath = ContentIndex::defaultPath(); // the one a preview reads
    f.host.sorted = true;
    const std::string old = f.photo("IMG_0001.JPG", content(1));
    QCOMPARE(f.sort({old}).copied, 1);
    const std::vector<std::string> card = {old, f.photo("IMG_0002.JPG", content(2))};
    const ResultsList list = rowsOf(card);
    SortChoices choices;
    choices.rule = SortRule::Extension;
    choices.skipSorted = true;
    SortPlan plan = planSort(list, list.rowCount(), f.to, DateSettings{}, choices);
    QCOMPARE(plan.rows.size(), std::size_t{2});
    QCOMPARE(plan.rows[0].step, PlannedStep::SkipSorted);
    QCOMPARE(plan.rows[0].twin, f.to + "jpg/IMG_0001.JPG");
    QCOMPARE(plan.rows[1].step, PlannedStep::Transfer);
    QCOMPARE(planCounts(plan.rows).identical, 1);
    choices.skipSorted = false;
    plan = planSort(list, list.rowCount(), f.to, DateSettings{}, choices);
    QCOMPARE(plan.rows[0].step, PlannedStep::Transfer);
    QCOMPARE(plan.rows[0].name, "IMG_0001 (2).JPG");
}

QTEST_GUILESS_MAIN(TestSortTwins)
#include "test_sort_twins.moc"
