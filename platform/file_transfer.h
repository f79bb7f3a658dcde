#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace brelk {

enum class TransferMode { Copy, Move };

// What the transfer tells the window that shows its progress. Called on the calling thread.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // A file begins; `bytes` is its size.
    virtual void begin(const std::string& source, std::uint64_t bytes) = 0;
    // Some bytes are done; false asks to cancel this file.
    virtual bool progress(std::uint64_t doneBytes, std::uint64_t totalBytes) = 0;
    virtual void end() = 0;
};

// Keeps the destination folder of the last transfer open, so that the files of a sort that go
// to one folder open it once. A new path is opened afresh.
class DestinationFolders {
public:
    DestinationFolders() = default;
    ~DestinationFolders();
    DestinationFolders(const DestinationFolders&) = delete;
    DestinationFolders& operator=(const DestinationFolders&) = delete;

    // The open folder at path, or the reason it can't be opened.
    Result<int> open(const std::string& path);
    // Closes the folder kept open, so that the next call looks its path up again.
    void forget();

private:
    std::string path_;
    int fd_ = -1;
};

// Sources of moves between file systems whose copies are not yet surely on disk. They are
// removed in groups, after one sync of each destination file system, instead of after a sync
// of every file and its folder: a source still goes only once its copy is safe.
class PendingRemovals {
public:
    struct Failure {
        std::string source;
        std::string reason;
    };

    PendingRemovals() = default;
    // Closes its folders; a source still waiting stays where it is (a copy too many, never one
    // too few).
    ~PendingRemovals();
    PendingRemovals(const PendingRemovals&) = delete;
    PendingRemovals& operator=(const PendingRemovals&) = delete;

    bool empty() const { return waiting_.empty(); }
    // The path of the copy when this very file (same device and inode) is already waiting:
    // listed twice, it is moved once.
    const std::string* copyOf(const struct stat& info) const;
    // Enough is waiting that the group should be synced and removed now.
    bool due() const;
    // Syncs each destination file system once, then removes every source that is still the file
    // that was copied. Returns the sources that could not be removed, and why.
    std::vector<Failure> flush();

    // For transferFile: the copy of `source` (as `info` described it) now stands at `copyPath`
    // in the folder `folderFd`.
    void add(const std::string& source, const struct stat& info, std::string copyPath,
             int folderFd);

private:
    struct Waiting {
        std::string source;
        struct stat info;
        std::string copyPath;
        dev_t destination; // the copy's file system
    };
    std::vector<Waiting> waiting_;
    std::vector<std::pair<dev_t, int>> fileSystems_; // an open folder on each, for syncfs
    std::uint64_t bytes_ = 0;
};

// Copies or moves one file into one folder, never replacing anything: a taken name becomes
// "name (2).ext", "name (3).ext", ... On success returns the path the file now has; on failure
// the reason, with the source untouched and no partial file left behind. `folders`, when
// given, keeps destination folders open from one call to the next. `pending`, when given,
// takes the sources of moves between file systems, to be removed at its next flush().
Result<std::string> transferFile(const std::string& source, const std::string& destinationFolder,
                                 TransferMode mode, TransferObserver* observer = nullptr,
                                 DestinationFolders* folders = nullptr,
                                 PendingRemovals* pending = nullptr);

// Creates a folder with every missing level.
Status ensureFolder(const std::string& path);

} // namespace brelk
