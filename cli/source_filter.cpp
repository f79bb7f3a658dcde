// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/source_filter.h"

namespace brelk {

namespace {

// Wraps the listings of another search so that unwanted entries don't reach the caller. open()
// filters the start folder by names and excludes, openSubfolder() by excludes alone; both go
// through filtered(), which adds a FilteredListing only where there is something to filter. The
// wrapper owns the inner listing but merely refers to the patterns and the names, so these must
// outlive it.
class FilteredListing : public DirectoryListing {
public:
    FilteredListing(std::unique_ptr<DirectoryListing> inner,
                    const std::vector<WildcardPattern>& excludes,
                    const std::set<std::string>* onlyNames)
        : inner_(std::move(inner)), excludes_(excludes), onlyNames_(onlyNames) {}

    bool next(DirEntry& entry) override {
        while (inner_->next(entry)) {
            if (wanted(entry)) {
                return true;
            }
        }
        return false;
    }
    int error() const override { return inner_->error(); }
    FileFacts inspect(const DirEntry& entry) override { return inner_->inspect(entry); }

private:
    bool wanted(const DirEntry& entry) const {
        // With names given, a folder is refused even if its name is among them. A named file must
        // still pass the excludes below.
        if (onlyNames_ != nullptr &&
            (entry.kind == EntryKind::Folder || onlyNames_->count(entry.name) == 0)) {
            return false;
        }
        for (const WildcardPattern& exclude : excludes_) {
            if (exclude.matches(entry.name)) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<DirectoryListing> inner_;
    const std::vector<WildcardPattern>& excludes_;
    const std::set<std::string>* onlyNames_;
};

} // namespace

OpenedListing SourceFilter::open(const std::string& folderPath) {
    return filtered(inner_.open(folderPath), onlyNames_);
}

OpenedListing SourceFilter::openSubfolder(const std::string& folderPath, std::size_t parentLength) {
    return filtered(inner_.openSubfolder(folderPath, parentLength), nullptr);
}

OpenedListing SourceFilter::filtered(OpenedListing listing,
                                     const std::set<std::string>* onlyNames) {
    // A listing that failed to open is handed back as it is, with its failure: there is no value
    // to wrap.
    if (!listing || (excludes_.empty() && onlyNames == nullptr)) {
        return listing;
    }
    return OpenedListing::success(
        std::make_unique<FilteredListing>(std::move(listing.value()), excludes_, onlyNames));
}

} // namespace brelk
