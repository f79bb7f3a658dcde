#include "commands/row_dates.h"

#include <algorithm>

namespace brelk {

namespace {

// Dates are read this many rows ahead: enough to keep every reader busy.
constexpr int kReadAhead = 64;

} // namespace

std::optional<TakenDate> RowDates::take(int row, const std::function<bool()>& keepWaiting) {
    if (readers_ == nullptr) {
        own_ = std::make_unique<DateReaders>();
        readers_ = own_.get();
    }
    // The row asked for is queued before the ones after it: a reader that takes the next row
    // first could keep this one waiting for as long as that file takes.
    for (queued_ = std::max(queued_, row - 1); queued_ < std::min(total_ - 1, row + kReadAhead);) {
        ++queued_;
        readers_->expect(static_cast<std::uint64_t>(queued_),
                         list_.cell(ResultsList::Path, queued_));
    }
    return readers_->take(static_cast<std::uint64_t>(row), list_.cell(ResultsList::Path, row),
                          keepWaiting);
}

} // namespace brelk
