// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/keyed_jobs.h"

namespace brelk {

KeyedJobs::KeyedJobs(std::size_t threads, std::size_t maxQueued)
    : maxQueued_(maxQueued > 0 ? maxQueued : 1) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

KeyedJobs::~KeyedJobs() {
    wait();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void KeyedJobs::post(const std::string& key, std::function<void()> job,
                     const std::function<void()>& whileWaiting) {
    std::unique_lock lock(mutex_);
    const auto room = [this] { return unfinished_ < maxQueued_; };
    if (!whileWaiting) {
        jobDone_.wait(lock, room);
    }
    while (!jobDone_.wait_for(lock, kWaitSlice, room)) {
        // Not under the lock: the jobs go on meanwhile.
        lock.unlock();
        whileWaiting();
        lock.lock();
    }
    ++unfinished_;
    auto [it, added] = waiting_.try_emplace(key);
    it->second.push_back(std::move(job));
    // A key already known either waits in ready_ or has a job running, which hands it on.
    if (added) {
        ready_.push_back(key);
        lock.unlock();
        jobReady_.notify_one();
    }
}

void KeyedJobs::wait(const std::function<void()>& whileWaiting) {
    std::unique_lock lock(mutex_);
    const auto done = [this] { return unfinished_ == 0; };
    if (!whileWaiting) {
        jobDone_.wait(lock, done);
        return;
    }
    while (!jobDone_.wait_for(lock, kWaitSlice, done)) {
        // Not under the lock: the jobs go on meanwhile.
        lock.unlock();
        whileWaiting();
        lock.lock();
    }
}

void KeyedJobs::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        jobReady_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
        if (ready_.empty()) {
            return; // stopping, and nothing is left: wait() ran before
        }
        const std::string key = std::move(ready_.front());
        ready_.pop_front();
        const auto it = waiting_.find(key);
        std::function<void()> job = std::move(it->second.front());
        it->second.pop_front();
        lock.unlock();
        job();
        lock.lock();
        const bool wasFull = unfinished_ == maxQueued_;
        --unfinished_;
        // The key's next job may start now: this thread takes a ready key before it waits again,
        // so no other thread needs waking for it.
        const auto again = waiting_.find(key);
        if (again->second.empty()) {
            waiting_.erase(again);
        } else {
            ready_.push_back(key);
        }
        // Only post() (while the queue is full) and wait() (for the last job) wait for this;
        // waking every worker at each job cost more than a small file's copy on many cores.
        if (wasFull || unfinished_ == 0) {
            jobDone_.notify_all();
        }
    }
}

} // namespace brelk
