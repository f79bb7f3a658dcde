// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/results_list.h"
#include "core/taken_date.h"
#include "platform/dates/date_readers.h"
#include "platform/dates/local_dates.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brelk {

// The dates taken of a list's rows, read a few rows ahead of the row asked for so that every
// reader is busy; the sort and its preview read them alike. Readers are started at the first
// row asked for, unless given. A file that gives no date (or can't be read) is dated by its
// name where that holds one (dateInFileName(); a UTC name by the zone's rules at that instant).
class RowDates {
public:
    RowDates(const ResultsList& list, int total, DateReaders* readers = nullptr);

    // Row `row`'s date; while waiting, `keepWaiting` is asked (and may service the window);
    // none when it says no.
    std::optional<TakenDate> take(int row, const std::function<bool()>& keepWaiting);
    // Rows are taken in `order` (rows 1 to total - 1, each once; CompanionRows::order()), not
    // the list's: they are read ahead in it. `order` outlives this; a row it doesn't hold is
    // read ahead as in the list's order.
    void followOrder(const std::vector<int>& order);

private:
    // The date `path`'s name holds, if any.
    std::optional<TakenDate> nameDate(const std::string& path);

    const ResultsList& list_;
    int total_;
    DateReaders* readers_;
    std::unique_ptr<DateReaders> own_;
    // The rows up to this place of the order are queued to have their dates read.
    int queued_ = 0;
    const std::vector<int>* order_ = nullptr; // none: the list's order
    std::vector<int> placeOf_;                // each row's place in order_, from 1
    LocalDates localDates_;
    int latestYear_; // a name's date may be of next year at the latest
};

} // namespace brelk
