// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/transfer/transfer_group.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace brelk {

// The outcomes of a group's files on their way to the caller: the one place where the group's
// threads hand results to the calling thread. Any thread adds, under the lock; only the
// calling thread takes, confirms or looks.
//
// An outcome is finished (takeFinished() gives it) when it changed nothing on disk, failed, or
// its name was on disk already; a name given but not yet synced waits here, unconfirmed, for
// the next sync of its disk begun after it (takeUnconfirmed() as that sync begins, confirm()
// once it is done).
class GroupOutcomes {
public:
    using Outcome = TransferGroup::Outcome;
    struct Unconfirmed {
        dev_t device;
        Outcome outcome;
    };

    // A failure, or an outcome that changed nothing on disk or was synced already.
    void add(Outcome outcome);
    // An outcome whose name was given on `device`: it waits for the next sync there (a failure
    // is finished at once).
    void addUnconfirmed(dev_t device, Outcome outcome);
    // The outcomes waiting on the devices of `syncing` (device: anything), whose sync begins now.
    std::vector<Unconfirmed> takeUnconfirmed(const std::map<dev_t, int>& syncing);
    // All that wait, whatever their disk.
    std::vector<Unconfirmed> takeAllUnconfirmed();
    // How many wait, and on which disks.
    std::size_t unconfirmedCount() const;
    std::vector<dev_t> unconfirmedDevices() const;
    // Those outcomes once that sync is done (device: 0 or its errno; missing: EIO): finished, or
    // failed as not confirmed.
    void confirm(std::vector<Unconfirmed> covered, const std::map<dev_t, int>& synced);
    std::vector<Outcome> takeFinished();
    // The result of the latest finished outcome of `row` (and `source`: an undo numbers no rows),
    // if one is finished and not taken yet.
    std::optional<Result<std::string>> finishedResult(std::size_t row,
                                                      const std::string& source) const;

private:
    mutable std::mutex mutex_;
    std::vector<Outcome> finished_;
    std::vector<Unconfirmed> unconfirmed_;
};

} // namespace brelk
