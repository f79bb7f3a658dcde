// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <sys/types.h>

namespace brelk {

// A group's stop and its waits: what the calling thread does while it waits (the caller's
// service of its window, a look at whether a stop was asked), and the grace the files staged
// before a stop still get (TransferGroup::setStopAsked).
//
// Hand-off: everything here is the calling thread's but stopped(), which the jobs read before
// each file. The calling thread alone sets that flag, once the grace has passed; it never goes
// back.
class GroupStop {
public:
    void setWhileWaiting(std::function<void()> service) { whileWaiting_ = std::move(service); }
    void setStopAsked(std::function<bool()> asked, std::chrono::milliseconds grace) {
        stopAsked_ = std::move(asked);
        grace_ = grace;
    }
    // The callbacks are dropped: whoever set them may be gone (the group's destructor).
    void forgetCallbacks() {
        whileWaiting_ = nullptr;
        stopAsked_ = nullptr;
    }
    // What the calling thread does while it waits: the caller's whileWaiting, and a look at
    // whether a stop was asked. Empty when the caller gave neither.
    std::function<void()> whileWaiting();
    // What the calling thread does while it waits for room on the threads: only the look at the
    // stop. A window serviced there would paint while the threads wait for the next files.
    std::function<void()> pollStop();
    // On the calling thread: whether the group stops now (asked, and the grace is over).
    bool stopping();
    // On any thread: whether the calling thread has seen the group stop.
    bool stopped() const { return stopping_; }
    // The result of a sync of the data written, waited for with whileWaiting(): its length
    // does not count against a stop's grace.
    std::map<dev_t, int> awaitSync(std::future<std::map<dev_t, int>>& synced);

private:
    std::function<void()> whileWaiting_;
    std::function<bool()> stopAsked_;
    std::chrono::milliseconds grace_{0};
    bool syncing_ = false; // the calling thread waits for a sync
    std::optional<std::chrono::steady_clock::time_point> stopSeen_; // when a stop was first seen
    // Set by the calling thread once grace_ has passed since; read by the jobs before each file.
    std::atomic<bool> stopping_ = false;
};

} // namespace brelk
