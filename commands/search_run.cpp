// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/search_run.h"

#include "platform/search/prefetching_directory_search.h"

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
    OpenedListing open(const std::string& folderPath) override {
        OpenedListing listing = search_.open(folderPath);
        if (!listing) {
            unreadStart_ = listing.reason();
        }
        return listing;
    }
    OpenedListing openSubfolder(const std::string& folderPath, std::size_t parentLength) override {
        return search_.openSubfolder(folderPath, parentLength);
    }
    void endWalk() override { search_.endWalk(); }
    std::string currentDirectory() override { return search_.currentDirectory(); }

    // Why the start folder could not be opened, worded as a folder that can't be found or read.
    std::optional<Failure> unreadStart() const {
        if (!unreadStart_) {
            return std::nullopt;
        }
        Failure reason = *unreadStart_;
        reason.step = FailureStep::None;
        return reason;
    }

private:
    DirectorySearch& search_;
    std::optional<Failure> unreadStart_;
};

} // namespace

Result<SearchSummary> runSearch(const std::string& folder, const std::string& pattern,
                                ResultsList& list, const DateSettings& dates, ScanHost& host,
                                DirectorySearch* search) {
    // The row being filled: row 1 of a fresh list, else the one after the rows listed.
    if (host.appendMode() && !list.path(1).empty()) {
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
    if (const std::optional<Failure> unread = watched.unreadStart()) {
        return Result<SearchSummary>::failure(*unread);
    }
    SearchSummary summary;
    summary.completed = !host.stopRequested();
    summary.unreadFolders = scan.unreadFolders();
    return Result<SearchSummary>::success(summary);
}

} // namespace brelk
