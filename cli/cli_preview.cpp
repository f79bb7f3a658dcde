// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_preview.h"

#include "cli/cli_commands_run.h"
#include "cli/cli_output.h"
#include "platform/posix/stop_signals.h"

namespace brelk {

namespace {

bool stopAsked() {
    return stopSignal() != 0;
}

} // namespace

// Keeps references to `request` and `list`, so both must outlive the preview; `base` and `dates`
// are copied.
StreamedPreview::StreamedPreview(const CliRequest& request, const ResultsList& list,
                                 const std::string& base, const DateSettings& dates)
    : request_(request), list_(list), base_(base), dates_(dates) {
    // Companions are known only once the whole list is: such a preview is planned at its end.
    if (request.choices.rule != SortRule::DateTaken && !request.choices.companions) {
        planner_ = std::make_unique<SortPlanner>(list, base, dates, request.choices);
    }
}

void StreamedPreview::listedBefore(int row) {
    if (planner_) {
        planUpTo(row);
    }
}

// `end` is exclusive and `next_` carries over between calls, so no row is written twice:
// listedBefore(4) writes rows 1 to 3, then finish(6) goes on with 4 and 5.
void StreamedPreview::planUpTo(int end) {
    const bool first = next_ == 1;
    for (; next_ < end && !planner_->ended() && !stopped_; ++next_) {
        if (stopAsked()) {
            stopped_ = true;
            break;
        }
        // With companions, `next_` is a position in the planner's order, not a row number; it
        // counts from 1 and the order from 0, so position 1 reads order()[0].
        const int listed = request_.choices.companions
                               ? planner_->order()[static_cast<std::size_t>(next_ - 1)]
                               : next_;
        const std::optional<PlannedRow> row = planner_->plan(listed, [] { return !stopAsked(); });
        // No row means planning was broken off: nothing is written or counted for it, and `next_`
        // stays on it.
        if (!row) {
            stopped_ = true;
            break;
        }
        writeOutRow(request_.json ? plannedJson(*row, request_.choices.mode) : plannedText(*row));
        countRow(counts_, *row);
    }
    // The first line is shown at once; the others go by the kilobyte.
    if (first && next_ > 1) {
        flushOut();
    }
}

int StreamedPreview::finish(int total) {
    if (!planner_) {
        planner_ =
            std::make_unique<SortPlanner>(list_, base_, dates_, request_.choices, nullptr, total);
    }
    planUpTo(total);
    // Rows still buffered go out even when a stop then skips the summary.
    flushOut();
    if (stopped_ || stopAsked()) {
        return kCliSignalBase + stopSignal();
    }
    const std::string summary = previewSummaryText(counts_, request_.choices.mode) + "\n";
    request_.json ? writeError(summary) : writeOut(summary);
    // A planner that ended early fails the preview even with no failed row counted.
    const bool completed = next_ >= total && !planner_->ended();
    return counts_.fail > 0 || !completed ? kCliSomeFailed : kCliDone;
}

} // namespace brelk
