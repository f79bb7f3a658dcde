#pragma once

#include "core/date_text.h"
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

enum class InspectedKind { RegularFile, Folder, Other, Gone };

struct FileFacts {
    InspectedKind kind = InspectedKind::Gone;
    CivilDate created;  // local date of the birth time, or of the last write where none is known
    CivilDate modified; // local date of the last write
};

// One open folder: its entries in the file system's order.
class DirectoryListing {
public:
    virtual ~DirectoryListing() = default;
    virtual bool next(DirEntry& entry) = 0;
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
    // Null when the folder can't be read; such a folder contributes nothing.
    virtual std::unique_ptr<DirectoryListing> open(const std::string& folderPath) = 0;
    // A folder one name below a folder of this walk: the first `parentLength` characters of
    // `folderPath` are the path that folder was opened under, and the folders opened since below
    // it are done with. Lets the search open it relative to its parent.
    virtual std::unique_ptr<DirectoryListing> openSubfolder(const std::string& folderPath,
                                                            std::size_t parentLength) {
        static_cast<void>(parentLength);
        return open(folderPath);
    }
    virtual void endWalk() {}
    virtual std::string currentDirectory() = 0;
};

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
class FolderScan {
public:
    FolderScan(DirectorySearch& search, ScanHost& host, ResultsList& list,
               const DateSettings& dates, char separator = '/');

    void SearchFiles(std::string_view folder, std::string_view pattern);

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
    bool listFile(std::string& path, DirectoryListing& listing, const DirEntry& entry);

    struct DateTextCache {
        CivilDate date;
        std::string text;
    };
    const std::string& FileDateText(const CivilDate& date, DateTextCache& cache);

    DirectorySearch& search_;
    ScanHost& host_;
    ResultsList& list_;
    const DateSettings& dates_;
    char separator_;
    DateTextCache createdCache_;
    DateTextCache modifiedCache_;
    std::vector<Level> levels_;
    std::string pendingNames_;
};

} // namespace brelk
