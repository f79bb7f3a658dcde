// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/companion_rows.h"

#include "core/companions.h"

#include <algorithm>

namespace brelk {

// Settles the order rows are taken in and the date each one goes by. The constructor pairs rows
// through findCompanions() and puts each primary right before its companions. PairedDates relies
// on that order: take() stores a primary's date in chosen_, where the calls for its companions
// then find it. Sidecars read early for a primary wait in read_ until their own turn. Row 0 is not
// in the order, so 0 can mean "no primary".
CompanionRows::CompanionRows(const ResultsList& list, int total, bool companions)
    : primary_(static_cast<std::size_t>(std::max(total, 1)), 0),
      leads_(static_cast<std::size_t>(std::max(total, 1)), false) {
    const int rows = std::max(total - 1, 0);
    order_.reserve(static_cast<std::size_t>(rows));
    if (!companions) {
        for (int row = 1; row < total; ++row) {
            order_.push_back(row);
        }
        return;
    }
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(rows));
    for (int row = 1; row < total; ++row) {
        paths.push_back(list.cell(ResultsList::Path, row));
    }
    const std::vector<CompanionOf> found = findCompanions(paths);
    std::map<int, std::vector<int>> following;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].primary < 0) {
            continue;
        }
        // `paths` has no entry for row 0, so index and row differ by one: found[0].primary == 2
        // makes row 1 a companion of row 3.
        const int row = static_cast<int>(i) + 1;
        const int primary = found[i].primary + 1;
        primary_[static_cast<std::size_t>(row)] = primary;
        leads_[static_cast<std::size_t>(primary)] = true;
        following[primary].push_back(row);
        if (found[i].kind == CompanionKind::Sidecar) {
            sidecars_[primary].push_back(row);
        }
    }
    // Companions are skipped here and come in after their primary: of rows 1 to 4, with 1 going
    // with 3, the order is 2, 3, 1, 4. A primary must not be a companion itself, or its followers
    // would be left out.
    for (int row = 1; row < total; ++row) {
        if (primary_[static_cast<std::size_t>(row)] != 0) {
            continue;
        }
        order_.push_back(row);
        if (const auto after = following.find(row); after != following.end()) {
            order_.insert(order_.end(), after->second.begin(), after->second.end());
        }
    }
}

const std::vector<int>& CompanionRows::sidecarsOf(int row) const {
    // Static, so that the reference returned stays valid.
    static const std::vector<int> none;
    const auto found = sidecars_.find(row);
    return found == sidecars_.end() ? none : found->second;
}

std::optional<TakenDate> PairedDates::own(int row, const std::function<bool()>& keepWaiting) {
    // A sidecar already read for its primary is served from that result, once, and not asked of
    // dates_ again.
    if (const auto found = read_.find(row); found != read_.end()) {
        const TakenDate read = found->second;
        read_.erase(found);
        return read;
    }
    return dates_.take(row, keepWaiting);
}

std::optional<TakenDate> PairedDates::take(int row, const std::function<bool()>& keepWaiting) {
    std::optional<TakenDate> read = own(row, keepWaiting);
    if (!read) {
        return std::nullopt;
    }
    if (const int primary = rows_.primaryOf(row); primary != 0) {
        const auto found = chosen_.find(primary);
        // The primary's result replaces the companion's own even when it holds no date; the own
        // one counts only if the primary has not been taken.
        return found == chosen_.end() ? read : std::optional<TakenDate>(found->second);
    }
    const std::vector<int>& sidecars = rows_.sidecarsOf(row);
    // A date from the primary's file name is not TakenOutcome::Date, so a sidecar's date goes
    // before it. If no sidecar has one, the primary's result stands.
    if (read->outcome != TakenOutcome::Date) {
        for (const int sidecar : sidecars) {
            const std::optional<TakenDate> its = dates_.take(sidecar, keepWaiting);
            if (!its) {
                return std::nullopt;
            }
            read_[sidecar] = *its;
            if (its->outcome == TakenOutcome::Date) {
                read = its;
                break;
            }
        }
    }
    if (rows_.hasCompanions(row)) {
        chosen_[row] = *read;
    }
    return read;
}

} // namespace brelk
