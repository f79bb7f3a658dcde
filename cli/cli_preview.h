// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/cli_request.h"
#include "commands/sort_plan.h"
#include "core/date_text.h"
#include "core/results_list.h"

#include <memory>
#include <string>

namespace brelk {

// `brelk sort --dry-run`: each row planned and written as soon as the search has listed it
// (under the date-taken rule, whose readers read ahead, once the search is done), buffered; only
// the counts are kept, so its memory is the list's.
class StreamedPreview {
public:
    StreamedPreview(const CliRequest& request, const ResultsList& list, const std::string& base,
                    const DateSettings& dates);
    // Plans and writes the rows before `row` not written yet: the search has listed them in
    // full. Nothing while the plan waits for the search's end.
    void listedBefore(int row);
    // After the search of `total` rows (the list's row count): the rows left, then the
    // summary. Returns the exit status.
    int finish(int total);

private:
    void planUpTo(int end);

    const CliRequest& request_;
    const ResultsList& list_;
    std::string base_;
    DateSettings dates_;
    std::unique_ptr<SortPlanner> planner_;
    int next_ = 1;
    PlanCounts counts_;
    bool stopped_ = false;
};

} // namespace brelk
