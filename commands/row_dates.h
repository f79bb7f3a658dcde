#pragma once

#include "core/results_list.h"
#include "core/taken_date.h"
#include "platform/dates/date_readers.h"

#include <functional>
#include <memory>
#include <optional>

namespace brelk {

// The dates taken of a list's rows, read a few rows ahead of the row asked for so that every
// reader is busy; the sort and its preview read them alike. Readers are started at the first
// row asked for, unless given.
class RowDates {
public:
    RowDates(const ResultsList& list, int total, DateReaders* readers = nullptr)
        : list_(list), total_(total), readers_(readers) {}

    // Row `row`'s date; while waiting, `keepWaiting` is asked (and may service the window);
    // none when it says no.
    std::optional<TakenDate> take(int row, const std::function<bool()>& keepWaiting);

private:
    const ResultsList& list_;
    int total_;
    DateReaders* readers_;
    std::unique_ptr<DateReaders> own_;
    int queued_ = 0; // the rows up to this one are queued to have their dates read
};

} // namespace brelk
