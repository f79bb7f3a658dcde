// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/sort_plan.h"

#include "commands/companion_rows.h"
#include "commands/row_dates.h"
#include "commands/row_naming.h"

#include "core/card_clutter.h"
#include "core/companions.h"
#include "core/date_source.h"
#include "platform/transfer/placement_engine.h"
#include "platform/transfer/preview_folders.h"
#include "platform/transfer/source_file.h"

#include <map>

namespace brelk {

struct SortPlanner::State {
    std::optional<RowDates> rowDates;
    std::optional<CompanionRows> rows;
    std::optional<PairedDates> paired;
    // The folder and source of each primary planned, for its companions.
    std::map<int, std::pair<std::string, std::string>> primaries;
    // The name each primary planned to be transferred gets, for its companions' names.
    std::map<int, std::string> primaryNames;
    SourceFolders sources;
    PreviewFolders folders;
    std::map<std::string, PlannedFolder> shown;
    std::optional<RowNaming> naming;
};

SortPlanner::SortPlanner(const ResultsList& list, const std::string& base,
                         const DateSettings& dates, const SortChoices& choices,
                         DateReaders* readers, int total)
    : list_(list), base_(base), dates_(dates), choices_(choices),
      state_(std::make_unique<State>()) {
    state_->naming.emplace(choices.folders, choices.names);
    if (choices.rule == SortRule::DateTaken) {
        state_->rowDates.emplace(list, total, readers);
    }
    state_->rows.emplace(list, total, choices.companions);
    if (state_->rowDates) {
        if (choices.companions) {
            state_->rowDates->followOrder(state_->rows->order());
        }
        state_->paired.emplace(*state_->rowDates, *state_->rows);
    }
}

const std::vector<int>& SortPlanner::order() const {
    return state_->rows->order();
}

SortPlanner::~SortPlanner() = default;

std::optional<PlannedRow> SortPlanner::plan(int row, const std::function<bool()>& keepGoing) {
    PlannedRow planned;
    planned.row = row;
    planned.source = list_.cell(ResultsList::Path, row);
    if (choices_.skipClutter && isCardClutter(planned.source)) {
        planned.step = PlannedStep::SkipClutter;
        return planned;
    }
    std::optional<CivilDate> taken;
    std::optional<TakenDate> read;
    if (state_->rowDates) {
        read = state_->paired->take(row, [&keepGoing] { return !keepGoing || keepGoing(); });
        if (!read) {
            return std::nullopt;
        }
        planned.taken = read->outcome;
        if (read->dated()) {
            taken = filingDate(read->date, read->secondsOfDay, choices_.clock).date;
        }
    }
    planned.dateSource = dateSourceOf(choices_.rule, read, !choices_.undated.empty());
    const DateLevels levels{choices_.month, choices_.day, choices_.layout, choices_.undated};
    // A companion goes where its primary goes, whatever its own dates say.
    const int primary = choices_.companions ? state_->rows->primaryOf(row) : 0;
    const auto leader = state_->primaries.find(primary);
    if (leader != state_->primaries.end()) {
        planned.companionOf = leader->second.second;
    }
    const Result<std::string> folder =
        leader != state_->primaries.end()
            ? Result<std::string>::success(leader->second.first)
            : destinationFolder(base_, list_, row, choices_.rule, levels, dates_, taken);
    if (!folder) {
        // The sort ends at this row.
        planned.failure = folder.reason();
        ended_ = true;
        return planned;
    }
    // A companion takes its name from its primary's, and no number of the name template.
    const bool led = leader != state_->primaries.end();
    const Result<RowPlace> place =
        led ? Result<RowPlace>::success(RowPlace{folder.value(), {}})
            : state_->naming->place(base_, folder.value(), list_, row, choices_.rule, levels,
                                    dates_, taken, planned.dateSource);
    if (!place) {
        planned.failure = place.reason();
        return planned;
    }
    // A companion's folder is its primary's, whatever the folder template says of its own values.
    planned.folder = leader != state_->primaries.end() ? folder.value() : place.value().folder;
    if (choices_.companions && state_->rows->hasCompanions(row)) {
        state_->primaries[row] = {planned.folder, planned.source};
    }
    const Result<PreviewFolders::Found> found = state_->folders.view(base_, planned.folder);
    if (!found) {
        planned.failure = found.reason();
        return planned;
    }
    if (found.value().firstTime) {
        PlannedFolder& shown = state_->shown[planned.folder];
        shown.path = planned.folder;
        shown.made = !found.value().view->exists();
        shown.firstMade = found.value().firstMissing;
    }
    std::optional<std::string> like;
    if (const auto primaryName = state_->primaryNames.find(primary);
        led && primaryName != state_->primaryNames.end()) {
        like = companionNameLike(splitPath(leader->second.second).name, primaryName->second,
                                 splitPath(planned.source).name);
    }
    Placement placement =
        decidePlacement(state_->sources, planned.source, planned.folder, *found.value().view,
                        choices_.mode, choices_.skipIdentical, place.value().name, like);
    planned.name = std::move(placement.name);
    planned.failure = std::move(placement.failure);
    planned.nameLikeTaken = placement.likeTaken;
    if (placement.step == PlacementStep::Transfer && choices_.companions &&
        state_->rows->hasCompanions(row)) {
        state_->primaryNames[row] = planned.name;
    }
    switch (placement.step) {
    case PlacementStep::Transfer:
        planned.step = PlannedStep::Transfer;
        ++state_->shown[planned.folder].files;
        break;
    case PlacementStep::SkipIdentical:
        planned.step = PlannedStep::SkipIdentical;
        break;
    case PlacementStep::Stays:
        planned.step = PlannedStep::Stays;
        break;
    case PlacementStep::Fails:
        planned.step = PlannedStep::Fails;
        break;
    }
    return planned;
}

std::vector<PlannedFolder> SortPlanner::folders() const {
    std::vector<PlannedFolder> out;
    out.reserve(state_->shown.size());
    for (const auto& [path, folder] : state_->shown) {
        out.push_back(folder);
    }
    return out;
}

SortPlan planSort(const ResultsList& list, int total, const std::string& base,
                  const DateSettings& dates, const SortChoices& choices, DateReaders* readers,
                  const std::function<bool()>& keepGoing) {
    SortPlan plan;
    SortPlanner planner(list, base, dates, choices, readers, total);
    const std::vector<int>& order = planner.order();
    for (std::size_t at = 0; at < order.size() && !planner.ended(); ++at) {
        std::optional<PlannedRow> planned = planner.plan(order[at], keepGoing);
        if (!planned) {
            break;
        }
        plan.rows.push_back(std::move(*planned));
        plan.completed = at + 1 == order.size() && !planner.ended();
    }
    plan.completed = plan.completed || total <= 1;
    plan.folders = planner.folders();
    return plan;
}

void countRow(PlanCounts& counts, const PlannedRow& row) {
    switch (row.step) {
    case PlannedStep::Transfer:
        ++counts.transferred;
        break;
    case PlannedStep::SkipIdentical:
        ++counts.identical;
        break;
    case PlannedStep::Stays:
        ++counts.stay;
        break;
    case PlannedStep::Fails:
        ++counts.fail;
        break;
    case PlannedStep::SkipClutter:
        ++counts.clutter;
        break;
    }
}

PlanCounts planCounts(const std::vector<PlannedRow>& rows) {
    PlanCounts counts;
    for (const PlannedRow& row : rows) {
        countRow(counts, row);
    }
    return counts;
}

} // namespace brelk
