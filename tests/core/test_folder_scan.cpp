// The walk's protocol over an in-memory tree: order, stop points, appending, the counter.
#include "core/folder_scan.h"

#include <QTest>

#include <functional>
#include <map>

using namespace brelk;

namespace {

struct FakeEntry {
    std::string name;
    EntryKind kind;
    InspectedKind target = InspectedKind::RegularFile;
};

class FakeListing : public DirectoryListing {
public:
    explicit FakeListing(std::vector<FakeEntry> entries) : entries_(std::move(entries)) {}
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
                return FileFacts{e.target, CivilDate{2006, 10, 24}, CivilDate{2007, 1, 2}};
            }
        }
        return {};
    }

private:
    std::vector<FakeEntry> entries_;
    std::size_t at_ = 0;
};

class FakeSearch : public DirectorySearch {
public:
    std::map<std::string, std::vector<FakeEntry>> folders;
    std::vector<std::string> opened;
    std::unique_ptr<DirectoryListing> open(const std::string& path) override {
        opened.push_back(path);
        const auto found = folders.find(path);
        if (found == folders.end()) {
            return nullptr;
        }
        return std::make_unique<FakeListing>(found->second);
    }
    std::string currentDirectory() override { return "/cwd"; }
};

class FakeHost : public ScanHost {
public:
    std::function<void(int servicing)> onService;
    int servicings = 0;
    bool stop = false;
    bool append = false;
    std::vector<int> counters;
    void serviceEvents() override {
        ++servicings;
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
    search.folders["/r/.hidden/"] = {{"secret.jpg", EntryKind::RegularFile}};
    search.folders["/r/link-to-dir/"] = {{"loop.jpg", EntryKind::RegularFile}};
    return search;
}

std::vector<std::string> paths(const ResultsList& list) {
    std::vector<std::string> out;
    for (int row = 1; row < list.rowCount() - 1; ++row) {
        out.push_back(list.cell(ResultsList::Path, row));
    }
    return out;
}

using Paths = std::vector<std::string>;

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
};

void TestFolderScan::listsFilesThenFoldersInOrder() {
    FakeSearch search = sampleTree();
    FakeHost host;
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("/r", "*.*");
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
    FolderScan(search, host, list, settings).SearchFiles("/r", "*.jpg");
    QCOMPARE(paths(list),
             (Paths{"/r/a.JPG", "/r/link-to-file.jpg", "/r/sub/c.jpg", "/r/sub/deeper/d.jpg"}));
}

void TestFolderScan::emptyFolderTextUsesCurrentDirectory() {
    FakeSearch search;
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
    QCOMPARE(host.servicings, 3);
}

void TestFolderScan::stopAfterFirstFileOfFolder() {
    FakeSearch search = sampleTree();
    FakeHost host;
    host.onService = [&](int servicing) { host.stop = servicing == 2; }; // entering /r/sub/
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("/r", "*.*");
    QCOMPARE(paths(list).back(), std::string("/r/sub/c.jpg"));
    QCOMPARE(search.opened.size(), std::size_t(2)); // deeper/ was never entered
}

void TestFolderScan::stopInFolderWithoutMatches() {
    FakeSearch search = sampleTree();
    FakeHost host;
    host.onService = [&](int servicing) { host.stop = servicing == 2; };
    ResultsList list;
    const DateSettings settings = dates();
    FolderScan(search, host, list, settings).SearchFiles("/r", "*.txt");
    QCOMPARE(paths(list), (Paths{"/r/b.txt"}));
    QCOMPARE(search.opened.size(), std::size_t(2));
}

void TestFolderScan::stopInUnreadableFolder() {
    FakeSearch search = sampleTree();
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
    QCOMPARE(list.rowCount(), 4);
    host.append = true;
    host.counters.clear();
    scan.SearchFiles("/r/sub", "*.*");
    QCOMPARE(list.rowCount(), 4);
    QCOMPARE(host.counters, (std::vector<int>{3, 3}));
    scan.SearchFiles("/r/sub/deeper/", "*.*"); // found again under the same spelling: skipped
    QCOMPARE(list.rowCount(), 4);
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
    QCOMPARE(host.counters, (std::vector<int>{1, 2}));
}

QTEST_GUILESS_MAIN(TestFolderScan)
#include "test_folder_scan.moc"
