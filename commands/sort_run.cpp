#include "commands/sort_run.h"

#include "platform/destination_folders.h"
#include "platform/transfer_group.h"
#include "platform/transfer_reason.h"

namespace brelk {

namespace {

// Commits the group and reports what failed in it, also on the way out of the sort.
class GroupCommitter {
public:
    GroupCommitter(TransferGroup& group, SortHost& host) : group_(group), host_(host) {}
    GroupCommitter(const GroupCommitter&) = delete;
    GroupCommitter& operator=(const GroupCommitter&) = delete;
    ~GroupCommitter() { commit(); }

    void commit() {
        group_.commit();
        reportFinished();
    }
    void reportFinished() {
        for (const TransferGroup::Outcome& outcome : group_.takeFinished()) {
            if (!outcome.result) {
                host_.reportFailure(outcome.source, outcome.result.reason());
            }
        }
    }

private:
    TransferGroup& group_;
    SortHost& host_;
};

} // namespace

Result<bool> runSortRows(const ResultsList& list, int total, const std::string& base,
                         const DateSettings& dates, SortHost& host) {
    DestinationFolders folders;
    TransferGroup group;
    GroupCommitter committer(group, host);
    for (int row = 1; row < total; ++row) {
        host.serviceEvents();
        if (host.stopRequested()) {
            return Result<bool>::success(false);
        }
        host.showProgress(row);
        const Result<std::string> folder = destinationFolder(
            base, list, row, host.rule(), host.monthLevel(), host.dayLevel(), dates);
        if (!folder) {
            return Result<bool>::failure(folder.reason());
        }
        // Read now: the progress window services events, and "clear" may rewrite the row.
        const std::string source = list.cell(ResultsList::Path, row);
        host.showSource(source);
        const std::string& path = folder.value();
        const bool below = path.compare(0, base.size(), base) == 0;
        const Result<int> opened =
            below ? folders.open(base, path.substr(base.size())) : folders.open(path, {});
        if (!opened) {
            host.reportFailure(source, opened.reason());
            continue;
        }
        const Status staged =
            group.stage(source, opened.value(), path, host.mode(), host.observer());
        if (!staged) {
            // The folder may have gone meanwhile: the next row opens it afresh.
            folders.forget();
            if (staged.reason() != kReasonCancelled) {
                host.reportFailure(source, staged.reason());
            }
        }
        committer.reportFinished();
        if (group.due()) {
            committer.commit();
        }
    }
    return Result<bool>::success(true);
}

} // namespace brelk
