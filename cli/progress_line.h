// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/sort_pace.h"

#include <chrono>
#include <string>

namespace brelk {

// The progress line on standard error: "files n of N, MB/s, time left", redrawn in place at most
// ten times a second, and only when standard error is a terminal (a log or a pipe gets none).
class ProgressLine {
public:
    // `timeSeparator`: the locale's, for the time left.
    explicit ProgressLine(std::string timeSeparator);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void showPace(const SortPace& pace);
    // "n of N" alone, for work without a pace (an undo).
    void showCount(int done, int total);
    // Wipes the line, so that what follows starts on a clean one.
    void clear();

private:
    void draw(const std::string& text);

    std::string timeSeparator_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

} // namespace brelk
