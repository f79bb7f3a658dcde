#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>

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

// Copies or moves one file into one folder, never replacing anything: a taken name becomes
// "name (2).ext", "name (3).ext", ... On success returns the path the file now has; on failure
// the reason, with the source untouched and no partial file left behind. `folders`, when
// given, keeps destination folders open from one call to the next.
Result<std::string> transferFile(const std::string& source, const std::string& destinationFolder,
                                 TransferMode mode, TransferObserver* observer = nullptr,
                                 DestinationFolders* folders = nullptr);

// Creates a folder with every missing level.
Status ensureFolder(const std::string& path);

} // namespace brelk
