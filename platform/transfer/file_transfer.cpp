// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/file_transfer.h"

#include "platform/posix/file_descriptor.h"
#include "platform/posix/open_folder.h"

#include <cerrno>

namespace brelk {

// Runs a single file through a TransferGroup as a group of one: stage, sync, then take the one
// outcome. Each early failure returns its own reason, so the caller can tell which step stopped
// it.
Result<std::string> transferFile(const std::string& source, const std::string& destinationFolder,
                                 TransferMode mode, TransferObserver* observer) {
    using R = Result<std::string>;
    if (source.empty()) {
        return R::failure(failureOf(FailureKind::NoFileGiven));
    }
    // Declared before the group, so it is destroyed after it: the descriptor lent to stage() stays
    // open for the group's whole life.
    const FileDescriptor folder(openFolder(destinationFolder));
    if (!folder.valid()) {
        return R::failure(
            failureFromError(errno, destinationFolder, FailureStep::OpeningDestination));
    }
    // One file: nothing to overlap.
    TransferGroup group;
    group.setThreads(TransferGroup::Threads::Never);
    if (const Status staged =
            group.stage({source, destinationFolder, mode, observer}, folder.get());
        !staged) {
        return R::failure(staged.reason());
    }
    // Done only once its name is on disk too.
    const Status synced = group.syncDestinationsAtEnd();
    std::vector<TransferGroup::Outcome> finished = group.takeFinished();
    // No outcome came back: a failed sync gives the reason, otherwise the general NotTransferred
    // does.
    if (finished.empty()) {
        return R::failure(synced ? failureOf(FailureKind::NotTransferred) : synced.reason());
    }
    // Only one file was staged, so the front outcome is its own; its result may itself be a
    // failure.
    return std::move(finished.front().result);
}

} // namespace brelk
