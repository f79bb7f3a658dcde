// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

namespace brelk {

// The one rule for "is this disk slow", for the search, the transfer and the date readers alike.
// A local disk answers a call (a look-up, an open) in microseconds and a file's whole work within
// a millisecond; on a network share or a stick behind a slow bus every call is a round trip, and
// more of them at once (threads, readers) shorten the wait.
struct SlowDisk {
    // A call that takes longer than this on average: the search's look-ups.
    static constexpr std::chrono::microseconds kCall{100};
    // A file that takes longer than this on average (a few calls, some data): staged, or read
    // for its date taken.
    static constexpr std::chrono::milliseconds kFile{2};

    static bool slowCalls(std::chrono::nanoseconds spent, std::uint64_t calls) {
        return calls > 0 && spent > kCall * calls;
    }
    static bool slowFiles(std::chrono::nanoseconds spent, std::uint64_t files) {
        return files > 0 && spent / files > kFile;
    }
};

} // namespace brelk
