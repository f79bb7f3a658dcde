// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

} // namespace brelk
