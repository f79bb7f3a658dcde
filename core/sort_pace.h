// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brelk {

// How far a sort has come: rows done of all, the data written so far and the time it took.
struct SortPace {
    int done = 0;
    int total = 0;
    std::uint64_t bytes = 0;
    std::int64_t elapsedMs = 0;
};

// Below this time a rate and an estimate would be guesses from a file or two: none is given.
constexpr std::int64_t kPaceSettleMs = 1000;

// Megabytes (10^6 bytes, as file managers count them) written per second; nothing before the
// pace has settled.
std::optional<double> megabytesPerSecond(const SortPace& pace);

// The time the rows still to do will take at the pace of those done, in whole seconds rounded
// up; nothing before the pace has settled or before a row is done.
std::optional<std::int64_t> secondsLeft(const SortPace& pace);

// A span as a clock shows it: "0:07", "12:05", "1:02:03", the separator the locale's.
std::string clockText(std::int64_t seconds, std::string_view separator);

} // namespace brelk
