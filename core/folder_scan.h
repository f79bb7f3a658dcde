// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"
#include "core/failure.h"
#include "core/local_time.h"
#include "core/result.h"
#include "core/results_list.h"
#include "core/wildcard.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brelk {

enum class EntryKind {
    Folder,      // a real folder, not a link to one
    RegularFile, // as the listing says; confirmed by inspect()
    Link,        // a symbolic link: what it names is known only after inspect()
    Other,       // FIFO, socket, device: never a file for this program
};

struct DirEntry {
    std::string name;
    EntryKind kind = EntryKind::Other;
};

// Gone: no longer there (or never asked). Unreadable: there, but the look-up failed for
// another reason (`error`), such as a folder the user may list but not search.
enum class InspectedKind { RegularFile, Folder, Other, Gone, Unreadable };

struct FileFacts {
    InspectedKind kind = InspectedKind::Gone;
    LocalTime created;  // of the birth time, or of the last write where none is known
    LocalTime modified; // of the last write
    int error = 0;      // of an Unreadable one
};

// One open folder: its entries in the file system's order.
class DirectoryListing {
public:
    virtual ~DirectoryListing() = default;
    // False at the listing's end, or where reading it failed: error() then says why.
    virtual bool next(DirEntry& entry) = 0;
    // The errno that cut the listing short, 0 when it was read to its end.
    virtual int error() const { return 0; }
    // Follows links; the one look-up made for a listed file.
    virtual FileFacts inspect(const DirEntry& entry) = 0;
};

// Opens the folders of one walk. A walk starts with open() and may then go on with
// openSubfolder() for folders found below; endWalk() lets go of whatever the walk kept.
class DirectorySearch {
public:
    virtual ~DirectorySearch() = default;
    // Before a walk's first open(): the scan inspects only files whose names match `pattern`,
    // so a search that looks files up ahead of the scan need look up no others. The pattern
    // outlives the walk.
    virtual void beginWalk(const WildcardPattern& pattern) { static_cast<void>(pattern); }
    // The folder's listing, or why it can't be read (the failure's path is `folderPath`); such
    // a folder contributes nothing.
    virtual Result<std::unique_ptr<DirectoryListing>> open(const std::string& folderPath) = 0;
    // A folder one name below a folder of this walk: the first `parentLength` characters of
    // `folderPath` are the path that folder was opened under, and the folders opened since below
    // it are done with. Lets the search open it relative to its parent.
    virtual Result<std::unique_ptr<DirectoryListing>> openSubfolder(const std::string& folderPath,
                                                                    std::size_t parentLength) {
        static_cast<void>(parentLength);
        return open(folderPath);
    }
    virtual void endWalk() {}
    virtual std::string currentDirectory() = 0;
};

using OpenedListing = Result<std::unique_ptr<DirectoryListing>>;

// A folder that could not be opened or read, with the errno that says why.
inline OpenedListing unreadFolder(int error, const std::string& folderPath) {
    return OpenedListing::failure(failureFromError(error, folderPath, FailureStep::ReadingFolder));
}

// What the scan needs of the window that runs it.
class ScanHost {
public:
    virtual ~ScanHost() = default;
    virtual void serviceEvents() = 0;
    virtual bool stopRequested() const = 0;
    virtual bool appendMode() const = 0;
    virtual void showCounter(int rowBeingFilled) = 0;
};

// Walks a folder tree and lists every matching file: each folder's own files first, then its
// subfolders depth-first, both in the file system's order. Hidden folders and links to folders
// are never entered. The walk keeps its own stack, a few words per level, so the depth of a
// tree costs no call stack.
//
// A folder that can't be opened, or whose listing or files' look-ups fail, contributes what was
// read of it and is noted in unreadFolders(), once per folder and walk, with the first reason.
class FolderScan {
public:
    FolderScan(DirectorySearch& search, ScanHost& host, ResultsList& list,
               const DateSettings& dates, char separator = '/');

    void SearchFiles(std::string_view folder, std::string_view pattern);

    // The folders of the last SearchFiles() that could not be read in full, in the walk's
    // order; the start folder is the first when it could not be opened.
    const std::vector<Failure>& unreadFolders() const { return unread_; }

    // Entries read between two servicings within one folder.
    static constexpr int kEntriesPerServicing = 64;

private:
    // A folder whose subfolders are being walked; its names wait in pendingNames_ from
    // `nextName` to `namesEnd`, each ended by a zero byte.
    struct Level {
        std::size_t pathLength;
        std::size_t nextName;
        std::size_t namesEnd;
    };

    void walk(std::string& path, const WildcardPattern& pattern);
    // Lists one folder and, when it can be read, pushes it as a level. False when a stop was
    // requested: the whole walk ends.
    bool ScanDir(std::string& path, std::size_t parentLength, const WildcardPattern& pattern);
    bool listFile(std::string& path, DirectoryListing& listing, const DirEntry& entry,
                  bool& lookUpFailed);

    DirectorySearch& search_;
    ScanHost& host_;
    ResultsList& list_;
    char separator_;
    std::vector<Level> levels_;
    std::string pendingNames_;
    std::vector<Failure> unread_;
};

} // namespace brelk
