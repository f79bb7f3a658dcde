// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/group_stop.h"

#include "platform/transfer/serviced_wait.h"

#include <algorithm>

namespace brelk {

std::function<void()> GroupStop::whileWaiting() {
    if (!whileWaiting_ && !stopAsked_) {
        return {};
    }
    return [this] {
        if (whileWaiting_) {
            whileWaiting_();
        }
        stopping();
    };
}

std::function<void()> GroupStop::pollStop() {
    if (!stopAsked_) {
        return {};
    }
    return [this] { stopping(); };
}

bool GroupStop::stopping() {
    if (stopping_ || !stopAsked_ || !stopAsked_()) {
        return stopping_;
    }
    // The files staged before the stop are still done while that takes no longer than a person
    // waits for a button: on a local disk, all of them.
    const auto now = std::chrono::steady_clock::now();
    if (!stopSeen_) {
        stopSeen_ = now;
    }
    if (!syncing_ && now - *stopSeen_ >= grace_) {
        stopping_ = true;
    }
    return stopping_;
}

std::map<dev_t, int> GroupStop::awaitSync(std::future<std::map<dev_t, int>>& synced) {
    const auto start = std::chrono::steady_clock::now();
    syncing_ = true;
    std::map<dev_t, int> result = awaitServiced(synced, whileWaiting());
    syncing_ = false;
    if (stopSeen_) {
        const auto now = std::chrono::steady_clock::now();
        *stopSeen_ += now - std::max(start, *stopSeen_);
    }
    return result;
}

} // namespace brelk
