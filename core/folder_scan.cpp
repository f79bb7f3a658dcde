// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/folder_scan.h"

#include "core/file_extension.h"

#include <cerrno>
#include <string>

namespace brelk {

FolderScan::FolderScan(DirectorySearch& search, ScanHost& host, ResultsList& list,
                       const DateSettings& dates, char separator)
    : search_(search), host_(host), list_(list), separator_(separator) {
    // The dates' texts the grid shows are written by the search's settings.
    list_.setDateSettings(dates);
}

void FolderScan::SearchFiles(std::string_view folder, std::string_view pattern) {
    std::string root = folder.empty() ? search_.currentDirectory() : std::string(folder);
    if (root.empty() || root.back() != separator_) {
        root += separator_;
    }
    const WildcardPattern compiled(pattern.empty() ? std::string_view("*.*") : pattern);
    unread_.clear();
    search_.beginWalk(compiled);
    walk(root, compiled);
    levels_.clear();
    pendingNames_.clear();
    search_.endWalk();
}

// Depth-first over the stack of levels: the same order, servicing points and stop checks as a
// recursion of ScanDir over each folder's subfolders.
void FolderScan::walk(std::string& path, const WildcardPattern& pattern) {
    if (!ScanDir(path, std::string::npos, pattern)) {
        return;
    }
    while (!levels_.empty()) {
        Level& level = levels_.back();
        if (level.nextName == level.namesEnd) {
            levels_.pop_back();
            // This level's names came right after its parent's.
            pendingNames_.resize(levels_.empty() ? 0 : levels_.back().namesEnd);
            if (!levels_.empty()) {
                path.resize(levels_.back().pathLength);
            }
            continue;
        }
        if (host_.stopRequested()) {
            return;
        }
        const std::size_t parentLength = level.pathLength;
        const char* name = pendingNames_.data() + level.nextName;
        const std::size_t nameLength = std::char_traits<char>::length(name);
        path.append(name, nameLength);
        path += separator_;
        level.nextName += nameLength + 1;
        // `level` may move when ScanDir pushes the subfolder's level.
        const std::size_t depth = levels_.size();
        if (!ScanDir(path, parentLength, pattern)) {
            return;
        }
        if (levels_.size() == depth) {
            path.resize(parentLength); // the subfolder could not be read
        }
    }
}

bool FolderScan::ScanDir(std::string& path, std::size_t parentLength,
                         const WildcardPattern& pattern) {
    host_.serviceEvents();

    // One read of the folder serves both passes: its files are listed as they come and its
    // subfolders are remembered, in the same order, for the folder pass.
    OpenedListing opened = parentLength == std::string::npos
                               ? search_.open(path)
                               : search_.openSubfolder(path, parentLength);
    if (!opened) {
        // A subfolder removed since its parent was listed was not left unread: it is gone.
        if (parentLength == std::string::npos || opened.reason().error != ENOENT) {
            unread_.push_back(opened.reason());
        }
        return true;
    }
    std::unique_ptr<DirectoryListing> listing = std::move(opened.value());
    const std::size_t namesStart = pendingNames_.size();
    DirEntry entry;
    int unserviced = 0;
    bool lookUpFailed = false;
    while (listing->next(entry)) {
        // A folder of many thousand files must not keep the window waiting; the servicer lets
        // most of these calls return at once.
        if (++unserviced == kEntriesPerServicing) {
            unserviced = 0;
            host_.serviceEvents();
        }
        if (entry.name == "." || entry.name == "..") {
            continue;
        }
        if (entry.kind == EntryKind::Folder) {
            if (entry.name.front() != '.') {
                pendingNames_.append(entry.name).push_back('\0');
            }
            continue;
        }
        if (entry.kind == EntryKind::Other || !pattern.matches(entry.name)) {
            continue;
        }
        if (listFile(path, *listing, entry, lookUpFailed) && host_.stopRequested()) {
            return false;
        }
    }
    // Its files listed so far stay; the folder is noted once, by the first reason met.
    if (listing->error() != 0 && !lookUpFailed) {
        unread_.push_back(failureFromError(listing->error(), path, FailureStep::ReadingFolder));
    }
    listing.reset(); // done before any subfolder is opened: the search may reuse its descriptor

    // The folder pass checks the flag before each of its entries; the first is the folder's own
    // "." entry, so a stop made on entering an empty folder ends the walk here.
    if (host_.stopRequested()) {
        return false;
    }
    levels_.push_back(Level{path.size(), namesStart, pendingNames_.size()});
    return true;
}

// Writes one row; false when the entry was passed over (no regular file, or a duplicate). The
// first file of a folder that could not be looked up notes the folder as not read in full.
bool FolderScan::listFile(std::string& path, DirectoryListing& listing, const DirEntry& entry,
                          bool& lookUpFailed) {
    const FileFacts facts = listing.inspect(entry);
    if (facts.kind == InspectedKind::Unreadable && !lookUpFailed) {
        lookUpFailed = true;
        unread_.push_back(failureFromError(facts.error, path, FailureStep::ReadingFolder));
    }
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
    const std::size_t extension = fileExtension(fullPath, separator_).size();
    list_.setFound(row, fullPath, extension, facts.created, facts.modified);
    list_.setRowCount(list_.rowCount() + 1);
    return true;
}

} // namespace brelk
