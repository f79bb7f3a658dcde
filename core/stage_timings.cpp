// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/stage_timings.h"

#include <algorithm>
#include <numeric>

namespace brelk {

// Gathers a batch of timings that slow() judges only once it is full; the next add() then starts a
// new one.
void StageTimings::add(std::chrono::nanoseconds took) {
    if (timings_.size() >= kFiles) {
        timings_.clear();
    }
    timings_.push_back(took);
}

bool StageTimings::slow(std::chrono::nanoseconds each) const {
    if (timings_.size() < kFiles) {
        return false;
    }
    // Sorting puts the longest last, where the sum leaves them out.
    std::vector<std::chrono::nanoseconds> sorted = timings_;
    std::sort(sorted.begin(), sorted.end());
    constexpr std::size_t counted = kFiles - kLeftOut;
    const auto total =
        std::accumulate(sorted.begin(), sorted.begin() + counted, std::chrono::nanoseconds{});
    // Compares totals, which avoids a rounding division.
    return total >= each * counted;
}

} // namespace brelk
