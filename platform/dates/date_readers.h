// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/taken_date.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brelk {

struct DateReaderOptions {
    // The reader program; empty: the one installed beside this program (or built beside it).
    std::string program;
    // Reader processes to start with; 0: one per core this process may run on. More are
    // started, up to maxReaders, while the sort waits for files that each take long (a slow
    // disk, a network share).
    int readers = 0;
    int maxReaders = 0; // 0: four per core, at most 16
    // CPU time one file may take, as the reader's clock counts it; a sound file takes
    // milliseconds.
    std::chrono::milliseconds cpuPerFile{500};
    // Wall-clock time one file may take; longer than the CPU limit, for slow disks.
    std::chrono::milliseconds wallPerFile{20'000};
    std::uint64_t memoryBytes = 1ull << 30;
};

// Reads dates taken in sandboxed reader processes, never in this one, ahead of the sort and in
// parallel: the sort says which files come, in its order, and takes each date when it needs it.
// A reader that crashes, hangs or runs out of a limit is killed and replaced; its file is
// unreadable. Files are opened here and handed over, so readers need no access to any path.
class DateReaders {
public:
    explicit DateReaders(DateReaderOptions options = {});
    ~DateReaders();
    DateReaders(const DateReaders&) = delete;
    DateReaders& operator=(const DateReaders&) = delete;

    // Queues the file of `key` to be read, after those queued before.
    void expect(std::uint64_t key, const std::string& path);
    // The date of `key` read from `path`: queued first when it was not, or was with another path.
    // Waits in short slices, calling keepWaiting() after each; nothing once that returns false.
    std::optional<TakenDate> take(std::uint64_t key, const std::string& path,
                                  const std::function<bool()>& keepWaiting);
    // Files queued and not yet taken.
    std::size_t pending() const;
    // Reader processes started so far, the replacements included.
    int readersStarted() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The reader program beside this one: installed in libexec, or in the build tree for a program
// run from it. Empty when there is none.
std::string installedDateReader();

} // namespace brelk
