// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/row_dates.h"
#include "core/results_list.h"
#include "core/taken_date.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brelk {

// The order a sort and its preview take a list's rows in, and which rows go with which. Without
// companions, the list's order. With them (findCompanions()), each primary is followed at once
// by its companions, wherever they are listed, so that they can go where it went; a companion
// whose primary is not listed is a row like any other.
class CompanionRows {
public:
    CompanionRows(const ResultsList& list, int total, bool companions);

    // The rows 1 to total - 1, each once.
    const std::vector<int>& order() const { return order_; }
    // The row `row` goes with; 0: none.
    int primaryOf(int row) const { return primary_[static_cast<std::size_t>(row)]; }
    bool hasCompanions(int row) const { return leads_[static_cast<std::size_t>(row)]; }
    // The sidecars of `row` (.xmp, .thm, ...), whose date counts where the primary has none.
    const std::vector<int>& sidecarsOf(int row) const;

private:
    std::vector<int> order_;
    std::vector<int> primary_;
    std::vector<bool> leads_; // the rows that have companions
    std::map<int, std::vector<int>> sidecars_;
};

// Dates taken for the rows in CompanionRows' order. A primary without a date taken of its own
// (none, or unreadable) takes its first sidecar's that has one; a companion takes its primary's,
// so that the pair goes to one folder.
class PairedDates {
public:
    PairedDates(RowDates& dates, const CompanionRows& rows) : dates_(dates), rows_(rows) {}

    // As RowDates::take(); rows come in the order's order.
    std::optional<TakenDate> take(int row, const std::function<bool()>& keepWaiting);

private:
    std::optional<TakenDate> own(int row, const std::function<bool()>& keepWaiting);

    RowDates& dates_;
    const CompanionRows& rows_;
    std::map<int, TakenDate> read_;   // sidecars read for their primary, not taken yet
    std::map<int, TakenDate> chosen_; // each primary's date, for its companions
};

} // namespace brelk
