// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace brelk {

// How long the last few files took to stage, to tell a slow disk (a NAS, where every call is a
// round trip) from a local one, on which one call now and then waits tens of milliseconds (a
// journal commit, the descriptor table grown) and would alone pass for a slow disk.
class StageTimings {
public:
    static constexpr std::size_t kFiles = 8;
    // The longest of those files are left out.
    static constexpr std::size_t kLeftOut = 2;

    // A fresh count every kFiles files: a sort may reach a slow disk only later.
    void add(std::chrono::nanoseconds took);
    // Whether kFiles files are counted and, but for their kLeftOut longest, took `each` or
    // longer on average.
    bool slow(std::chrono::nanoseconds each) const;

private:
    std::vector<std::chrono::nanoseconds> timings_;
};

} // namespace brelk
