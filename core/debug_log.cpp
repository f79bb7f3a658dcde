// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/debug_log.h"

#include <atomic>

namespace brelk {

namespace {

// Sends finished debug lines to one process-wide sink, held by a pointer that is not owned here.
std::atomic<DebugSink*> sink{nullptr};

} // namespace

void setDebugSink(DebugSink* next) {
    // Release pairs with the acquire loads, so a thread that sees the pointer also sees the sink's
    // setup.
    sink.store(next, std::memory_order_release);
}

bool debugEnabled(DebugArea area) {
    const DebugSink* const current = sink.load(std::memory_order_acquire);
    return current != nullptr && current->enabled(area);
}

DebugLine::~DebugLine() {
    // Loaded afresh: the sink may have changed since debugEnabled was asked.
    if (DebugSink* const current = sink.load(std::memory_order_acquire)) {
        current->write(area_, text_.view());
    }
}

std::ostream& operator<<(std::ostream& out, DebugSince since) {
    return out << std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - since.began)
                      .count()
               << " ms";
}

} // namespace brelk
