// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/stage_timings.h"
#include "platform/transfer/keyed_jobs.h"
#include "platform/transfer/transfer_group.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace brelk {

// The threads a group's stager, mover and commit pipeline share: started on a slow disk (a NAS,
// where every call is a round trip) for small copies' data, moves within one mount and the
// commit's names, or on a local disk a thread per core for small copies' data and names.
//
// Hand-off: only the calling thread posts, waits and asks; a job reaches what it works on only
// through what it was posted with (TransferStager's DataJob, TransferMover's move, the commit's
// lists of files), and what it finds goes to GroupOutcomes. Once wait() returns, every job
// posted before it has run and what they wrote is the calling thread's again.
class TransferPool {
public:
    using Threads = TransferGroup::Threads;

    void setUse(Threads use) { use_ = use; }
    // A test's hook is set, whose moments come in order: no threads are started then.
    void setInOrder(bool inOrder) { inOrder_ = inOrder; }
    bool inOrder() const { return inOrder_; }
    // Starts the threads once files are seen to be slow (or always, if told); whether they run.
    bool startIfSlow();
    // Those threads, or else a thread per core for small copies on a local disk: whether any run.
    bool startForCopies();
    // How long the calling thread took to stage a file, to tell a slow disk.
    void timeStage(std::chrono::steady_clock::duration took);

    bool running() const { return jobs_ != nullptr; }
    // Threads were started for a slow disk.
    bool slow() const { return slow_; }
    // Whether the group may use threads as it likes (not told Always or Never).
    bool whenSlow() const { return use_ == Threads::WhenSlow; }
    bool never() const { return use_ == Threads::Never; }
    std::size_t threads() const { return jobs_->threads(); }

    // Runs `job` on a thread, after the jobs posted with `key` before it; `whileWaiting` is
    // called while the calling thread waits for room. Only while running().
    void post(const std::string& key, std::function<void()> job,
              const std::function<void()>& whileWaiting = {});
    // Returns once every job posted so far has run (told `whileWaiting` meanwhile).
    void wait(const std::function<void()>& whileWaiting = {});

    // Moves handed to threads since the last commit: each holds descriptors, and counts in the
    // group's size until the commit has waited for it.
    void countMove() { ++moves_; }
    std::size_t moves() const { return moves_; }
    void forgetMoves() { moves_ = 0; }

private:
    Threads use_ = Threads::WhenSlow;
    bool inOrder_ = false;
    bool slow_ = false;    // jobs_ has the threads of a slow disk
    StageTimings timings_; // of the last files staged
    std::size_t moves_ = 0;
    std::unique_ptr<KeyedJobs> jobs_;
};

} // namespace brelk
