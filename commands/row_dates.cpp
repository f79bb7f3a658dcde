// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/row_dates.h"

#include "core/file_name_date.h"

#include <algorithm>
#include <chrono>

namespace brelk {

namespace {

// Dates are read this many rows ahead: enough to keep every reader busy.
constexpr int kReadAhead = 64;

} // namespace

// latestYear_ is worked out with localDates_, so that member must stay declared before it: members
// are initialised in the order of their declaration.
RowDates::RowDates(const ResultsList& list, int total, DateReaders* readers)
    : list_(list), total_(total), readers_(readers),
      latestYear_(localDates_
                      .dateOf(std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count())
                      .year +
                  1) {}

std::optional<TakenDate> RowDates::nameDate(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name =
        std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    // Only the last level of the path is searched, so a date in a folder's name doesn't count.
    const std::optional<NameDate> found = dateInFileName(name, latestYear_);
    if (!found) {
        return std::nullopt;
    }
    TakenDate named{TakenOutcome::FileName, found->date, TakenFrom::Exif, {}};
    // A name with the date alone ("IMG-20190714-WA0001") says no time of day.
    const bool timed = found->hour != 0 || found->minute != 0 || found->second != 0;
    // The local day can differ from the one in the name: 23:30 UTC on 14 July is 01:30 on 15 July
    // in a zone two hours ahead.
    if (found->utc) {
        const std::int64_t local = localDates_.localSeconds(utcSeconds(*found));
        named.date = localDates_.dateOf(utcSeconds(*found));
        named.secondsOfDay = secondsOfDayOf(local);
    } else if (timed) {
        // 01:02:03 gives 3600 + 120 + 3 = 3723.
        named.secondsOfDay = found->hour * 3600 + found->minute * 60 + found->second;
    }
    return named;
}

// To be called before the first take(): queued_ is not reset here, and it counts places under an
// order but rows without one. In placeOf_, 0 marks a row the order doesn't hold, so places start
// at 1: the order 2, 3, 1 gives row 1 place 3.
void RowDates::followOrder(const std::vector<int>& order) {
    order_ = &order;
    placeOf_.assign(static_cast<std::size_t>(std::max(total_, 1)), 0);
    for (std::size_t at = 0; at < order.size(); ++at) {
        placeOf_[static_cast<std::size_t>(order[at])] = static_cast<int>(at) + 1;
    }
}

std::optional<TakenDate> RowDates::take(int row, const std::function<bool()>& keepWaiting) {
    if (readers_ == nullptr) {
        // Kept in own_, so readers started here live as long as this object.
        own_ = std::make_unique<DateReaders>();
        readers_ = own_.get();
    }
    // The row asked for is queued before the ones after it: a reader that takes the next row
    // first could keep this one waiting for as long as that file takes.
    const bool ordered = order_ != nullptr && row > 0 &&
                         static_cast<std::size_t>(row) < placeOf_.size() &&
                         placeOf_[static_cast<std::size_t>(row)] != 0;
    if (ordered) {
        const int place = placeOf_[static_cast<std::size_t>(row)];
        const int last = static_cast<int>(order_->size());
        // queued_ only moves forward, so no place is queued twice; starting from place - 1 passes
        // over places the caller skipped. Place 1 queues places 1 to 65, and place 2 then adds
        // just place 66.
        for (queued_ = std::max(queued_, place - 1);
             queued_ < std::min(last, place + kReadAhead);) {
            const int next = (*order_)[static_cast<std::size_t>(queued_++)];
            readers_->expect(static_cast<std::uint64_t>(next), std::string(list_.path(next)));
        }
    } else {
        // The same by row number. queued_ is the last row queued, hence raised before use; row 0
        // is not queued.
        for (queued_ = std::max(queued_, row - 1);
             queued_ < std::min(total_ - 1, row + kReadAhead);) {
            ++queued_;
            readers_->expect(static_cast<std::uint64_t>(queued_), std::string(list_.path(queued_)));
        }
    }
    const std::string path(list_.path(row));
    const std::optional<TakenDate> read =
        readers_->take(static_cast<std::uint64_t>(row), path, keepWaiting);
    // The name is tried only after a read that gave no date. When the wait was broken off, `read`
    // is empty and is passed on as such.
    if (read && !read->dated()) {
        if (const std::optional<TakenDate> named = nameDate(path)) {
            return named;
        }
    }
    return read;
}

} // namespace brelk
