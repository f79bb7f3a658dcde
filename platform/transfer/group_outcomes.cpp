// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/group_outcomes.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace brelk {

void GroupOutcomes::add(Outcome outcome) {
    const std::lock_guard lock(mutex_);
    finished_.push_back(std::move(outcome));
}

void GroupOutcomes::addUnconfirmed(dev_t device, Outcome outcome) {
    // A failure has no name for a sync to confirm. add() locks mutex_ itself, and a std::mutex
    // can't be locked twice by one thread, so this comes before the lock below.
    if (!outcome.result) {
        add(std::move(outcome));
        return;
    }
    const std::lock_guard lock(mutex_);
    unconfirmed_.push_back({device, std::move(outcome)});
}

// Taking the outcomes as the sync begins keeps out names given while it runs: those go into
// unconfirmed_ afterwards and wait for a later sync. Both halves keep the order in which the
// outcomes were added.
std::vector<GroupOutcomes::Unconfirmed>
GroupOutcomes::takeUnconfirmed(const std::map<dev_t, int>& syncing) {
    const std::lock_guard lock(mutex_);
    std::vector<Unconfirmed> covered;
    std::vector<Unconfirmed> rest;
    for (Unconfirmed& waiting : unconfirmed_) {
        (syncing.count(waiting.device) != 0 ? covered : rest).push_back(std::move(waiting));
    }
    unconfirmed_ = std::move(rest);
    return covered;
}

std::vector<GroupOutcomes::Unconfirmed> GroupOutcomes::takeAllUnconfirmed() {
    const std::lock_guard lock(mutex_);
    return std::exchange(unconfirmed_, {});
}

std::size_t GroupOutcomes::unconfirmedCount() const {
    const std::lock_guard lock(mutex_);
    return unconfirmed_.size();
}

std::vector<dev_t> GroupOutcomes::unconfirmedDevices() const {
    const std::lock_guard lock(mutex_);
    std::vector<dev_t> devices;
    for (const Unconfirmed& waiting : unconfirmed_) {
        if (std::find(devices.begin(), devices.end(), waiting.device) == devices.end()) {
            devices.push_back(waiting.device);
        }
    }
    return devices;
}

void GroupOutcomes::confirm(std::vector<Unconfirmed> covered, const std::map<dev_t, int>& synced) {
    const std::lock_guard lock(mutex_);
    for (Unconfirmed& waiting : covered) {
        const auto found = synced.find(waiting.device);
        // A device without an entry in `synced` counts as failed. With outcomes on devices 5 and 6
        // and `synced` holding only {5: 0}, the first is finished as it stands and the second
        // fails with EIO.
        const int error = found == synced.end() ? EIO : found->second;
        // The path is copied out before the result holding it is replaced. value() can be called
        // here because addUnconfirmed() lets only successes wait.
        if (error != 0) {
            // The name may be lost with the disk: not counted, and a moved source stays.
            const std::string path = waiting.outcome.result.value();
            waiting.outcome.result =
                Result<std::string>::failure(notDurable(error, path, FailureStep::ConfirmingName));
            waiting.outcome.identical = false;
        }
        finished_.push_back(std::move(waiting.outcome));
    }
}

std::vector<GroupOutcomes::Outcome> GroupOutcomes::takeFinished() {
    const std::lock_guard lock(mutex_);
    return std::exchange(finished_, {});
}

std::optional<Result<std::string>> GroupOutcomes::finishedResult(std::size_t row,
                                                                 const std::string& source) const {
    const std::lock_guard lock(mutex_);
    // Searching from the back finds the latest outcome when a row and source finished more than
    // once. The result is copied, so takeFinished() still hands the outcome over.
    const auto done = std::find_if(finished_.rbegin(), finished_.rend(), [&](const Outcome& o) {
        return o.row == row && o.source == source;
    });
    if (done == finished_.rend()) {
        return std::nullopt;
    }
    return done->result;
}

} // namespace brelk
