// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/event_servicer.h"

#include <QCoreApplication>

namespace brelk {

namespace {
// Limits how often a running command lets Qt process pending events. The minimum interval is one
// value shared by the whole process, while each servicer keeps its own time of last servicing.
std::chrono::milliseconds gMinimumInterval{15};
}

EventServicer::EventServicer(std::function<void()> beforeServicing)
    : beforeServicing_(std::move(beforeServicing)) {}

void EventServicer::service() {
    const auto now = std::chrono::steady_clock::now();
    if (gMinimumInterval.count() > 0 && now - last_ < gMinimumInterval) {
        return;
    }
    if (beforeServicing_) {
        beforeServicing_();
    }
    QCoreApplication::processEvents();
    // Read again after the events ran, so time spent in handlers doesn't count towards the next
    // interval.
    last_ = std::chrono::steady_clock::now();
}

void EventServicer::setMinimumInterval(std::chrono::milliseconds interval) {
    gMinimumInterval = interval;
}

std::chrono::milliseconds EventServicer::minimumInterval() {
    return gMinimumInterval;
}

} // namespace brelk
