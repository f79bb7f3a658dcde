#pragma once

#include "core/result.h"

#include <cstdint>

namespace brelk {

class TransferObserver;

// Copies `size` bytes from the current offset of `from` to `to`, telling the observer after
// every chunk. Fails when the source ends early, on an I/O error, or when the observer cancels.
Status copyFileData(int from, int to, std::uint64_t size, TransferObserver* observer);

} // namespace brelk
