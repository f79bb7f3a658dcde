// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/preview_folders.h"

#include "platform/posix/open_file_limit.h"
#include "platform/transfer/destination_folders.h"

#include <algorithm>

namespace brelk {

// A quarter of the descriptor budget, held between 1 and 256: a budget of 400 keeps 100 views
// open, while one of 3 divides to 0 and is raised to 1.
PreviewFolders::PreviewFolders()
    : mostOpen_(std::min<std::size_t>(256, std::max<std::size_t>(1, openFileBudget() / 4))) {}

// Closes the open view with the lowest `used` stamp. Its entry stays in the map, so a later view()
// can reopen it with its given names.
void PreviewFolders::closeLeastRecent() {
    Kept* oldest = nullptr;
    for (auto& [path, kept] : folders_) {
        if (kept.view.isOpen() && (oldest == nullptr || kept.used < oldest->used)) {
            oldest = &kept;
        }
    }
    if (oldest != nullptr) {
        oldest->view.close();
        --open_;
    }
}

Result<PreviewFolders::Found> PreviewFolders::view(const std::string& base,
                                                   const std::string& path) {
    using R = Result<Found>;
    const auto known = folders_.find(path);
    if (known != folders_.end() && known->second.view.isOpen()) {
        known->second.used = ++clock_;
        return R::success(Found{&known->second.view, false, {}});
    }
    // A path under `base` is looked up by its remainder: base "/p/" and path "/p/2024/05/" pass
    // "2024/05/".
    const bool below = path.size() >= base.size() && path.compare(0, base.size(), base) == 0;
    Result<FoundFolder> found =
        below ? findDestination(base, path.substr(base.size())) : findDestination(path, {});
    if (!found) {
        return R::failure(found.reason());
    }
    // Done only after the look-up succeeded, so a failed one closes no view and leaves the count
    // alone.
    if (open_ >= mostOpen_) {
        closeLeastRecent();
    }
    ++open_;
    if (known != folders_.end()) {
        known->second.view.reopen(std::move(found.value().deepest));
        known->second.used = ++clock_;
        return R::success(Found{&known->second.view, false, {}});
    }
    const bool exists = found.value().exists;
    // Map nodes don't move on later inserts, so the pointer handed out stays good, though a later
    // call may close its view.
    Kept& kept =
        folders_
            .emplace(path,
                     Kept{ReadOnlyFolderView(std::move(found.value().deepest), exists), ++clock_})
            .first->second;
    return R::success(Found{&kept.view, true, found.value().firstMissing});
}

} // namespace brelk
