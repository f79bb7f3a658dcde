#include "core/folder_scan.h"

#include "core/file_extension.h"

#include <vector>

namespace brelk {

FolderScan::FolderScan(DirectorySearch& search, ScanHost& host, ResultsList& list,
                       const DateSettings& dates, char separator)
    : search_(search), host_(host), list_(list), dates_(dates), separator_(separator) {}

void FolderScan::SearchFiles(std::string_view folder, std::string_view pattern) {
    std::string root = folder.empty() ? search_.currentDirectory() : std::string(folder);
    if (root.empty() || root.back() != separator_) {
        root += separator_;
    }
    const WildcardPattern compiled(pattern.empty() ? std::string_view("*.*") : pattern);
    ScanDir(root, compiled);
}

bool FolderScan::ScanDir(std::string& path, const WildcardPattern& pattern) {
    host_.serviceEvents();
    const std::size_t length = path.size();

    // One read of the folder serves both passes: its files are listed as they come and its
    // subfolders are remembered, in the same order, for the folder pass.
    std::vector<std::string> subfolders;
    std::unique_ptr<DirectoryListing> listing = search_.open(path);
    if (!listing) {
        return true;
    }
    DirEntry entry;
    while (listing->next(entry)) {
        if (entry.name == "." || entry.name == "..") {
            continue;
        }
        if (entry.kind == EntryKind::Folder) {
            if (entry.name.front() != '.') {
                subfolders.push_back(std::move(entry.name));
            }
            continue;
        }
        if (entry.kind == EntryKind::Other || !pattern.matches(entry.name)) {
            continue;
        }
        if (listFile(path, *listing, entry) && host_.stopRequested()) {
            return false;
        }
    }
    listing.reset(); // no folder stays open while its subfolders are walked

    // The folder pass checks the flag before each of its entries; the first is the folder's own
    // "." entry, so a stop made on entering an empty folder ends the walk here.
    if (host_.stopRequested()) {
        return false;
    }
    for (const std::string& name : subfolders) {
        if (host_.stopRequested()) {
            return false;
        }
        path.append(name);
        path += separator_;
        const bool goOn = ScanDir(path, pattern);
        path.resize(length);
        if (!goOn) {
            return false;
        }
    }
    return true;
}

// Writes one row; false when the entry was passed over (no regular file, or a duplicate).
bool FolderScan::listFile(std::string& path, DirectoryListing& listing, const DirEntry& entry) {
    const FileFacts facts = listing.inspect(entry);
    if (facts.kind != InspectedKind::RegularFile) {
        return false;
    }
    const int row = list_.rowCount() - 1;
    host_.showCounter(row);

    std::string fullPath;
    fullPath.reserve(path.size() + entry.name.size());
    fullPath.append(path).append(entry.name);
    if (host_.appendMode() && list_.containsPath(fullPath, 1, list_.rowCount() - 2)) {
        // The counter already shows this row: a skipped duplicate shows the next file's number.
        return false;
    }
    std::string extension(fileExtension(fullPath, separator_));
    list_.setCell(ResultsList::Number, row, std::to_string(row));
    list_.setCell(ResultsList::Path, row, std::move(fullPath));
    list_.setCell(ResultsList::Created, row, FileDateText(facts.created, createdCache_));
    list_.setCell(ResultsList::Modified, row, FileDateText(facts.modified, modifiedCache_));
    list_.setCell(ResultsList::Extension, row, std::move(extension));
    list_.setRowCount(list_.rowCount() + 1);
    return true;
}

const std::string& FolderScan::FileDateText(const CivilDate& date, DateTextCache& cache) {
    if (cache.text.empty() || !(cache.date == date)) {
        cache.date = date;
        cache.text = formatDate(date, dates_);
    }
    return cache.text;
}

} // namespace brelk
