#include "commands/search_run.h"

#include "platform/posix/file_descriptor.h"
#include "platform/posix/open_folder.h"
#include "platform/search/prefetching_directory_search.h"

#include <cerrno>
#include <memory>
#include <optional>

namespace brelk {

namespace {

// Passes every call on, noting the start folder when it could not be opened: the scan takes an
// unreadable folder for an empty one, which for the start folder would hide a wrong path.
class StartWatch : public DirectorySearch {
public:
    explicit StartWatch(DirectorySearch& search) : search_(search) {}

    void beginWalk(const WildcardPattern& pattern) override { search_.beginWalk(pattern); }
    // The scan opens only its start folder this way, its subfolders by openSubfolder().
    std::unique_ptr<DirectoryListing> open(const std::string& folderPath) override {
        std::unique_ptr<DirectoryListing> listing = search_.open(folderPath);
        if (!listing) {
            unreadStart_ = folderPath;
        }
        return listing;
    }
    std::unique_ptr<DirectoryListing> openSubfolder(const std::string& folderPath,
                                                    std::size_t parentLength) override {
        return search_.openSubfolder(folderPath, parentLength);
    }
    void endWalk() override { search_.endWalk(); }
    std::string currentDirectory() override { return search_.currentDirectory(); }

    const std::optional<std::string>& unreadStart() const { return unreadStart_; }

private:
    DirectorySearch& search_;
    std::optional<std::string> unreadStart_;
};

// Why the start folder could not be opened. The read-ahead search opens it on a worker thread,
// whose errno is gone: the folder is asked again. Should it open now, it failed only for a
// moment, for no reason known beyond that.
Failure unreadableReason(const std::string& folder) {
    const FileDescriptor again(openFolder(folder));
    return failureFromError(again.valid() ? EAGAIN : errno, folder);
}

} // namespace

Result<SearchSummary> runSearch(const std::string& folder, const std::string& pattern,
                                ResultsList& list, const DateSettings& dates, ScanHost& host,
                                DirectorySearch* search) {
    // The row being filled: row 1 of a fresh list, else the one after the rows listed.
    if (host.appendMode() && !list.cell(ResultsList::Path, 1).empty()) {
        list.setRowCount(list.rowCount() + 1);
    }
    std::unique_ptr<PrefetchingDirectorySearch> ownSearch;
    if (search == nullptr) {
        ownSearch = std::make_unique<PrefetchingDirectorySearch>();
        // A slow NAS's answers are awaited with the window serviced, as between entries.
        ownSearch->setWhileWaiting([&host] { host.serviceEvents(); });
        search = ownSearch.get();
    }
    StartWatch watched(*search);
    FolderScan scan(watched, host, list, dates);
    scan.SearchFiles(folder, pattern);
    // The row being filled stays empty; with nothing listed it is the list's one row.
    if (list.rowCount() > 2) {
        list.setRowCount(list.rowCount() - 1);
    }
    if (const std::optional<std::string>& unread = watched.unreadStart()) {
        return Result<SearchSummary>::failure(unreadableReason(*unread));
    }
    SearchSummary summary;
    summary.completed = !host.stopRequested();
    return Result<SearchSummary>::success(summary);
}

} // namespace brelk
