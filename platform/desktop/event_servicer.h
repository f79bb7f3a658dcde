// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

namespace brelk {

// Services pending window events at the fixed points of a running command. A point that comes
// less than the minimum interval after the last servicing is skipped: nobody sees faster, and a
// million-file command must not spend its time painting.
class EventServicer {
public:
    // `beforeServicing` runs just before the events are processed (to push batched updates).
    explicit EventServicer(std::function<void()> beforeServicing = {});

    void service();

    // Tests set zero so that every point services.
    static void setMinimumInterval(std::chrono::milliseconds interval);
    static std::chrono::milliseconds minimumInterval();

private:
    std::function<void()> beforeServicing_;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace brelk
