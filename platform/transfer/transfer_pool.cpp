// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/transfer_pool.h"

#include "core/slow_disk.h"
#include "platform/posix/usable_cores.h"

namespace brelk {

namespace {

// Enough threads that a NAS's round trips overlap, and a bounded queue. A local file takes well
// under SlowDisk::kFile; on a disk with a millisecond per call, several.
constexpr std::size_t kThreads = 16;
constexpr std::size_t kQueuedJobs = 64;

} // namespace

bool TransferPool::startIfSlow() {
    const bool slow =
        use_ == Threads::Always || (use_ == Threads::WhenSlow && timings_.slow(SlowDisk::kFile));
    if (!slow_ && !inOrder_ && slow) {
        // A pool started for a local disk finishes its jobs as it goes.
        jobs_ = std::make_unique<KeyedJobs>(kThreads, kQueuedJobs);
        slow_ = true;
    }
    return slow_;
}

bool TransferPool::startForCopies() {
    if (startIfSlow()) {
        return true;
    }
    // On a local disk a small copy is all system calls: one thread per core writes data and
    // gives names while the calling thread looks up the next sources. One core gains nothing.
    if (jobs_ || inOrder_ || use_ != Threads::WhenSlow) {
        return jobs_ != nullptr;
    }
    // Asked once: a system call each time.
    static const std::size_t cores = usableCores();
    if (cores >= 2) {
        jobs_ = std::make_unique<KeyedJobs>(cores, kQueuedJobs);
    }
    return jobs_ != nullptr;
}

void TransferPool::timeStage(std::chrono::steady_clock::duration took) {
    if (slow_ || use_ != Threads::WhenSlow) {
        return;
    }
    timings_.add(took);
}

void TransferPool::post(const std::string& key, std::function<void()> job,
                        const std::function<void()>& whileWaiting) {
    jobs_->post(key, std::move(job), whileWaiting);
}

void TransferPool::wait(const std::function<void()>& whileWaiting) {
    if (jobs_) {
        jobs_->wait(whileWaiting);
    }
}

} // namespace brelk
