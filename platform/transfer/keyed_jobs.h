// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/transfer/serviced_wait.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brelk {

// A few threads that run jobs, each posted with a key: the jobs of one key run one at a time in
// the order posted, jobs of different keys at once. On a disk where every call is a round trip
// over the network, files whose names can't meet (another folder, another collision family)
// are then handled side by side while those that can still get their names in list order.
class KeyedJobs {
public:
    // `threads` workers; post() waits while `maxQueued` jobs are waiting or running.
    KeyedJobs(std::size_t threads, std::size_t maxQueued);
    // Runs what was posted, then ends the threads.
    ~KeyedJobs();
    KeyedJobs(const KeyedJobs&) = delete;
    KeyedJobs& operator=(const KeyedJobs&) = delete;

    // Waits for room meanwhile, calling `whileWaiting`, if given, every few tens of milliseconds.
    void post(const std::string& key, std::function<void()> job,
              const std::function<void()>& whileWaiting = {});
    // Returns once every job posted so far has run; meanwhile `whileWaiting`, if given, is
    // called every few tens of milliseconds (the window services its events there).
    void wait(const std::function<void()>& whileWaiting = {});
    std::size_t threads() const { return threads_.size(); }

private:
    void work();

    std::mutex mutex_;
    std::condition_variable jobReady_; // workers wait for a ready key
    std::condition_variable jobDone_;  // post() waits for room, wait() for the last job
    // Each key's jobs not yet started; a key is in ready_ while it has some and none runs.
    std::map<std::string, std::deque<std::function<void()>>> waiting_;
    std::deque<std::string> ready_;
    std::size_t unfinished_ = 0;
    std::size_t maxQueued_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace brelk
