// SPDX-License-Identifier: GPL-3.0-or-later
// The walk's protocol over an in-memory tree: order, stop points, appending, the counter.
#include "core/folder_scan.h"

#include <QTest>

#include <cerrno>

#include <functional>
#include <map>

using namespace brelk;

namespace {

// "f" + std::to_string(i) + ".jpg" built by appending: GCC 12 at -O3 warns falsely (-Wrestrict)
// about the operator+ that puts a short literal in front.
std::string numbered(const char* prefix, long long number, const char* suffix) {
    std::string text(prefix);
    text += std::to_string(number);
    text += suffix;
    return text;
}

struct FakeEntry {
    std::string name;
    EntryKind kind;
    InspectedKind target = InspectedKind::RegularFile;
    int error = 0; // of an Unreadable target
};

class FakeListing : public DirectoryListing {
public:
    explicit FakeListing(std::vector<FakeEntry> entries, int error = 0)
        : entries_(std::move(entries)), error_(error) {}
    int error() const override { return error_; }
    bool next(DirEntry& entry) override {
        if (at_ >= entries_.size()) {
            return false;
        }
        entry.name = entries_[at_].name;
        entry.kind = entries_[at_].kind;
        ++at_;
        return true;
    }
    FileFacts inspect(const DirEntry& entry) override {
        for (const FakeEntry& e : entries_) {
            if (e.name == entry.name) {
                return FileFacts{e.target, LocalTime::at(CivilDate{2006, 10, 24}),
                                 LocalTime::at(CivilDate{2007, 1, 2}), e.error};
            }
        }
        return {};
    }

private:
    std::vector<FakeEntry> entries_;
    int error_;
    std::size_t at_ = 0;
};

class FakeSearch : public DirectorySearch {
public:
    std::map<std::string, std::vector<FakeEntry>> folders;
    std::map<std::string, int> openErrors; // folders that fail to open, with the errno
    std::map<std::string, int> readErrors; // folders whose listing ends with this errno
    std::vector<std::string> opened;
    OpenedListing open(const std::string& path) override {
        opened.push_back(path);
        const auto found = folders.find(path);
        if (found == folders.end()) {
            const auto error = openErrors.find(path);
            return unreadFolder(error == openErrors.end() ? ENOENT : error->second, path);
        }
        const auto error = readErrors.find(path);
        return OpenedListing::success(std::make_unique<FakeListing>(
            found->second, error == readErrors.end() ? 0 : error->second));
    }
    std::string currentDirectory() override { return "/cwd"; }
};

// Lets a test act at an exact moment of the walk: onService gets the number of the servicing,
// counted from 1, and may set stop there.
class FakeHost : public ScanHost {
public:
    std::function<void(int servicing)> onService;
    int servicings = 0;
    bool stop = false;
    bool append = false;
    std::vector<int> counters;
    void serviceEvents() override {
        ++servicings;
        // The hook is optional, and calling an empty std::function would throw.
        if (onService) {
            onService(servicings);
        }
    }
    bool stopRequested() const override { return stop; }
    bool appendMode() const override { return append; }
    void showCounter(int row) override { counters.push_back(row); }
};

DateSettings dates() {
    DateSettings settings;
    settings.shortDatePattern = "dd.MM.yyyy";
    return settings;
}

// /r: b.txt, sub/, a.jpg, .hidden/, .dotfile, link-to-dir, fifo; /r/sub: c.jpg, deeper/
FakeSearch sampleTree() {
    FakeSearch search;
    // The entries are deliberately unsorted, with "b.txt" ahead of "a.JPG", so the expected lists
    // prove that folder order is kept. "gone.jpg" is read as a regular file but is gone when
    // inspected.
    search.folders["/r/"] = {
        {".", EntryKind::Folder},
        {"..", EntryKind::Folder},
        {"b.txt", EntryKind::RegularFile},
        {"sub", EntryKind::Folder},
        {"a.JPG", EntryKind::RegularFile},
        {".hidden", EntryKind::Folder},
        {".dotfile", EntryKind::RegularFile},
        {"link-to-dir", EntryKind::Link, InspectedKind::Folder},
        {"link-to-file.jpg", EntryKind::Link, InspectedKind::RegularFile},
        {"fifo", EntryKind::Other, InspectedKind::Other},
        {"gone.jpg", EntryKind::RegularFile, InspectedKind::Gone},
    };
    search.folders["/r/sub/"] = {{"c.jpg", EntryKind::RegularFile}, {"deeper", EntryKind::Folder}};
    search.folders["/r/sub/deeper/"] = {{"d.jpg", EntryKind::RegularFile}};
    // This folder and the one behind the link have readable files, so entering either by mistake
    // would add a visible extra path.
    search.folders["/r/.hidden/"] = {{"secret.jpg", EntryKind::RegularFile}};
    search.folders["/r/link-to-dir/"] = {{"loop.jpg", EntryKind::RegularFile}};
    return search;
}

std::vector<std::string> paths(const ResultsList& list) {
    std::vector<std::string> out;
    // Skips the header in row 0 and the open row at the end that waits for the next file. With a
    // row count of 3, only row 1 is read.
    for (int row = 1; row < list.rowCount() - 1; ++row) {
        out.push_back(list.cell(ResultsList::Path, row));
    }
    return out;
}

using Paths = std::vector<std::string>;

// /r/ with a chain of `depth` folders "d" below it and one file at the bottom; made up from the
// path alone, so that a chain far deeper than any call stack costs no memory here.
class ChainSearch : public DirectorySearch {
public:
    explicit ChainSearch(std::size_t depth) : depth_(depth) {}
    std::size_t subfolderOpens = 0;
    OpenedListing open(const std::string& path) override {
        const std::size_t level = (path.size() - 3) / 2; // "/r/" then "d/" per level
        if (level < depth_) {
            return OpenedListing::success(std::make_unique<FakeListing>(std::vector<FakeEntry>{
                {"f.txt", EntryKind::RegularFile}, {"d", EntryKind::Folder}}));
        }
        return OpenedListing::success(std::make_unique<FakeListing>(
            std::vector<FakeEntry>{{"bottom.jpg", EntryKind::RegularFile}}));
    }
    OpenedListing openSubfolder(const std::string& path, std::size_t parentLength) override {
        if (parentLength + 2 != path.size()) {
            return unreadFolder(EINVAL, path); // not one name below its parent
        }
        ++subfolderOpens;
        return open(path);
    }
    std::string currentDirectory() override { return "/r"; }

private:
    std::size_t depth_;
};

} // namespace

class TestFolderScan : public QObject {
    Q_OBJECT
private slots:
    void listsFilesThenFoldersInOrder();
    void writesEveryColumn();
    void patternSelects();
    void emptyFolderTextUsesCurrentDirectory();
    void servicesOncePerFolderEntered();
    void stopAfterFirstFileOfFolder();
    void stopInFolderWithoutMatches();
    void stopInUnreadableFolder();
    void appendSkipsDuplicatesButCounts();
    void counterShowsRowBeingFilled();
    void servicesWithinALargeFolder();
    void stopMadeWithinAFolderActsAtItsNextFile();
    void walksAChainDeeperThanTheCallStack();
    void unreadFoldersAreNotedOnceEach();
};

// "sub" stands between "b.txt" and "a.JPG" in its folder, yet its files come after all files of
// /r/: a folder's own files are listed first, then its subfolders are entered.
void TestFolderScan::listsFilesThenFoldersInOrder() {
    FakeSearch search = sampleTree();
    FakeHost host;
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("/r", "*.*");
    // The fifo and the vanished file are left out, while a link to a file is listed under the
    // link's own name. A leading dot hides folders only, so ".dotfile" is listed.
    QCOMPARE(paths(list), (Paths{"/r/b.txt", "/r/a.JPG", "/r/.dotfile", "/r/link-to-file.jpg",
                                 "/r/sub/c.jpg", "/r/sub/deeper/d.jpg"}));
    // Hidden folders and links to folders are never entered.
    QCOMPARE(search.opened, (Paths{"/r/", "/r/sub/", "/r/sub/deeper/"}));
}

void TestFolderScan::writesEveryColumn() {
    FakeSearch search = sampleTree();
    FakeHost host;
    ResultsList list;
    const DateSettings settings = dates();
    // An empty pattern selects the file just as "*.*" does, and a folder text that already ends in
    // "/" gets no second one.
    FolderScan(search, host, list, settings).SearchFiles("/r/sub/deeper/", "");
    QCOMPARE(list.rowCount(), 3); // one row written, one open row after it
    QCOMPARE(list.cell(ResultsList::Number, 1), std::string("1"));
    QCOMPARE(list.cell(ResultsList::Path, 1), std::string("/r/sub/deeper/d.jpg"));
    QCOMPARE(list.cell(ResultsList::Created, 1), std::string("24.10.2006"));
    QCOMPARE(list.cell(ResultsList::Modified, 1), std::string("02.01.2007"));
    QCOMPARE(list.cell(ResultsList::Extension, 1), std::string("jpg"));
}

void TestFolderScan::patternSelects() {
    FakeSearch search = sampleTree();
    FakeHost host;
    ResultsList list;
    const DateSettings settings = dates();
    // Matching ignores case, so "a.JPG" is found and keeps its spelling. The pattern applies to
    // files alone: "sub" does not match but is still entered.
    FolderScan(search, host, list, settings).SearchFiles("/r", "*.jpg");
    QCOMPARE(paths(list),
             (Paths{"/r/a.JPG", "/r/link-to-file.jpg", "/r/sub/c.jpg", "/r/sub/deeper/d.jpg"}));
}

void TestFolderScan::emptyFolderTextUsesCurrentDirectory() {
    FakeSearch search;
    // The current directory is given as "/cwd", and the walk has to add the final "/" to find this
    // key.
    search.folders["/cwd/"] = {{"x.txt", EntryKind::RegularFile}};
    FakeHost host;
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("", "*.*");
    QCOMPARE(paths(list), (Paths{"/cwd/x.txt"}));
}

void TestFolderScan::servicesOncePerFolderEntered() {
    FakeSearch search = sampleTree();
    FakeHost host;
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("/r", "*.*");
    // One each for /r/, /r/sub/ and /r/sub/deeper/. None of them has enough entries for a further
    // servicing inside the folder.
    QCOMPARE(host.servicings, 3);
}

void TestFolderScan::stopAfterFirstFileOfFolder() {
    FakeSearch search = sampleTree();
    FakeHost host;
    host.onService = [&](int servicing) { host.stop = servicing == 2; }; // entering /r/sub/
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("/r", "*.*");
    // The flag is set on entering /r/sub/ but read after a file has been listed, so "c.jpg" still
    // gets in.
    QCOMPARE(paths(list).back(), std::string("/r/sub/c.jpg"));
    QCOMPARE(search.opened.size(), std::size_t(2)); // deeper/ was never entered
}

void TestFolderScan::stopInFolderWithoutMatches() {
    FakeSearch search = sampleTree();
    FakeHost host;
    // No file in /r/sub/ matches "*.txt", so no listed file offers a chance to read the flag. The
    // walk must still end before "deeper" is opened.
    host.onService = [&](int servicing) { host.stop = servicing == 2; };
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("/r", "*.txt");
    QCOMPARE(paths(list), (Paths{"/r/b.txt"}));
    QCOMPARE(search.opened.size(), std::size_t(2));
}

void TestFolderScan::stopInUnreadableFolder() {
    FakeSearch search = sampleTree();
    // Index 3 is just behind ".", ".." and "b.txt", so "locked" is entered before "sub". It has no
    // key in folders, which makes open() return nullptr.
    search.folders["/r/"].insert(search.folders["/r/"].begin() + 3,
                                 FakeEntry{"locked", EntryKind::Folder});
    FakeHost host;
    host.onService = [&](int servicing) { host.stop = servicing == 2; }; // entering /r/locked/
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("/r", "*.*");
    // The unreadable folder has no entries to check at; the parent's next entry ends the walk.
    QCOMPARE(search.opened, (Paths{"/r/", "/r/locked/"}));
}

void TestFolderScan::appendSkipsDuplicatesButCounts() {
    FakeSearch search = sampleTree();
    FakeHost host;
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan scan(search, host, list, settings);
    scan.SearchFiles("/r/sub", "*.*");
    // Header, two files and the open row make 4.
    QCOMPARE(list.rowCount(), 4);
    host.append = true;
    // Drops the 1 and 2 left by the first search, so that only the repeated one is compared below.
    host.counters.clear();
    scan.SearchFiles("/r/sub", "*.*");
    QCOMPARE(list.rowCount(), 4);
    // Both files are already listed, so the open row 3 is never filled. The counter shows it once
    // for each file found, duplicates included.
    QCOMPARE(host.counters, (std::vector<int>{3, 3}));
    scan.SearchFiles("/r/sub/deeper/", "*.*"); // found again under the same spelling: skipped
    QCOMPARE(list.rowCount(), 4);
    // Gives the doubled separator a folder of its own. Inserting into a std::map does not move its
    // other elements, so reading one while creating another is fine.
    search.folders["/r/sub//deeper/"] = search.folders["/r/sub/deeper/"];
    scan.SearchFiles("/r/sub//deeper/", "*.*"); // another spelling is another path text
    QCOMPARE(list.rowCount(), 5);
}

void TestFolderScan::counterShowsRowBeingFilled() {
    FakeSearch search = sampleTree();
    FakeHost host;
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("/r/sub", "*.*");
    // Row numbers rather than a count of finished rows: the first file is announced as 1, the
    // second as 2.
    QCOMPARE(host.counters, (std::vector<int>{1, 2}));
}

// One folder of 1,000 files: serviced on entering, then after every kEntriesPerServicing
// entries read.
void TestFolderScan::servicesWithinALargeFolder() {
    FakeSearch search;
    for (int i = 0; i < 1000; ++i) {
        search.folders["/big/"].push_back({numbered("f", i, ".jpg"), EntryKind::RegularFile});
    }
    FakeHost host;
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("/big", "*.*");
    QCOMPARE(paths(list).size(), std::size_t(1000));
    QCOMPARE(host.servicings, 1 + 1000 / FolderScan::kEntriesPerServicing);
}

// The flag is still read only after a listed file: a stop made at a servicing within a folder
// lets the entry read just before it be listed, and nothing after.
void TestFolderScan::stopMadeWithinAFolderActsAtItsNextFile() {
    FakeSearch search;
    for (int i = 0; i < 1000; ++i) {
        search.folders["/big/"].push_back({numbered("f", i, ".jpg"), EntryKind::RegularFile});
    }
    search.folders["/big/"].push_back({"sub", EntryKind::Folder});
    search.folders["/big/sub/"] = {{"g.jpg", EntryKind::RegularFile}};
    FakeHost host;
    host.onService = [&](int servicing) { host.stop = servicing == 2; };
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("/big", "*.*");
    const Paths listed = paths(list);
    QCOMPARE(listed.size(), std::size_t(FolderScan::kEntriesPerServicing));
    QCOMPARE(listed.back(), numbered("/big/f", FolderScan::kEntriesPerServicing - 1, ".jpg"));
    QCOMPARE(search.opened, (Paths{"/big/"}));
}

// Each folder is opened one name below its parent, and the depth costs no call stack (a
// recursion of this depth would overflow it).
void TestFolderScan::walksAChainDeeperThanTheCallStack() {
    constexpr std::size_t kDepth = 200000;
    ChainSearch search(kDepth);
    FakeHost host;
    ResultsList list;
    const DateSettings settings = dates();
    // Each level also holds "f.txt", which the pattern leaves out, so the single expected row must
    // come from the very bottom.
    FolderScan(search, host, list, settings).SearchFiles("/r", "*.jpg");
    std::string bottom = "/r/";
    for (std::size_t level = 0; level < kDepth; ++level) {
        bottom += "d/";
    }
    QCOMPARE(paths(list), (Paths{bottom + "bottom.jpg"}));
    // The start folder is opened with open() directly and does not count here, but it is serviced,
    // hence kDepth + 1 below.
    QCOMPARE(search.subfolderOpens, kDepth);
    QCOMPARE(host.servicings, static_cast<int>(kDepth + 1));
}

// Every folder that could not be read in full is noted once, with its first reason, in the
// walk's order; what was read of it stays listed. A folder gone since its parent was listed is
// no failure, and the next walk starts with none.
void TestFolderScan::unreadFoldersAreNotedOnceEach() {
    FakeSearch search;
    search.folders["/r/"] = {{"a.jpg", EntryKind::RegularFile},   {"locked", EntryKind::Folder},
                             {"gone", EntryKind::Folder},         {"failing", EntryKind::Folder},
                             {"unsearchable", EntryKind::Folder}, {"both", EntryKind::Folder}};
    search.openErrors["/r/locked/"] = EACCES;
    search.folders["/r/failing/"] = {{"b.jpg", EntryKind::RegularFile}};
    search.readErrors["/r/failing/"] = EIO;
    search.folders["/r/unsearchable/"] = {
        {"c.jpg", EntryKind::RegularFile, InspectedKind::Unreadable, EACCES},
        {"d.jpg", EntryKind::RegularFile, InspectedKind::Unreadable, EACCES}};
    search.folders["/r/both/"] = {
        {"e.jpg", EntryKind::RegularFile, InspectedKind::Unreadable, EMFILE},
        {"f.jpg", EntryKind::RegularFile}};
    search.readErrors["/r/both/"] = EIO;
    FakeHost host;
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan scan(search, host, list, settings);
    scan.SearchFiles("/r", "*.*");

    QCOMPARE(paths(list), (Paths{"/r/a.jpg", "/r/failing/b.jpg", "/r/both/f.jpg"}));
    std::vector<std::pair<std::string, int>> unread;
    for (const Failure& failure : scan.unreadFolders()) {
        QCOMPARE(failure.step, FailureStep::ReadingFolder);
        unread.emplace_back(failure.path, failure.error);
    }
    const std::vector<std::pair<std::string, int>> expected{{"/r/locked/", EACCES},
                                                            {"/r/failing/", EIO},
                                                            {"/r/unsearchable/", EACCES},
                                                            {"/r/both/", EMFILE}};
    QCOMPARE(unread, expected);
    QCOMPARE(scan.unreadFolders().front().kind, FailureKind::NoPermission);

    // The start folder itself is noted too; a later walk forgets the earlier one's.
    scan.SearchFiles("/elsewhere", "*.*");
    QCOMPARE(scan.unreadFolders().size(), std::size_t(1));
    QCOMPARE(scan.unreadFolders().front().path, std::string("/elsewhere/"));
    QCOMPARE(scan.unreadFolders().front().error, ENOENT);
}

QTEST_GUILESS_MAIN(TestFolderScan)
#include "test_folder_scan.moc"
