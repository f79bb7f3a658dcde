// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waits of the calling thread that let it service its window: a sync of a slow stick may take
// seconds, and "Отмена" must answer meanwhile.
#include <chrono>
#include <functional>
#include <future>

namespace brelk {

// How long such a wait goes before the caller is let to service its window again: well below
// what a person notices, well above what a wake-up costs.
inline constexpr std::chrono::milliseconds kWaitSlice{20};

// The value of `future`, waited for in slices with `whileWaiting` called between them (none:
// one plain wait).
template <class T>
T awaitServiced(std::future<T>& future, const std::function<void()>& whileWaiting) {
    if (whileWaiting) {
        while (future.wait_for(kWaitSlice) != std::future_status::ready) {
            whileWaiting();
        }
    }
    return future.get();
}

} // namespace brelk
