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

// Copies or moves one file into one folder, never replacing anything: a taken name becomes
// "name (2).ext", "name (3).ext", ... On success returns the path the file now has; on failure
// the reason, with the source untouched and no partial file left behind.
Result<std::string> transferFile(const std::string& source, const std::string& destinationFolder,
                                 TransferMode mode, TransferObserver* observer = nullptr);

// Creates a folder with every missing level.
Status ensureFolder(const std::string& path);

} // namespace brelk
