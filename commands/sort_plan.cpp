// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/sort_plan.h"

#include "commands/companion_rows.h"
#include "commands/row_dates.h"
#include "commands/row_naming.h"
#include "commands/sort_twins.h"

#include "core/card_clutter.h"
#include "core/companions.h"
#include "core/date_source.h"
#include "platform/transfer/placement_engine.h"
#include "platform/transfer/preview_folders.h"
#include "platform/transfer/source_file.h"

#include <map>

namespace brelk {

// What one row's planning leaves for the rows after it: counters, names given out, folders seen.
// Members are destroyed in reverse order, so `paired` goes before the `rowDates` and `rows` it is
// built from.
struct SortPlanner::State {
    // Set only under the date-taken rule, together with `paired`; readTaken() tests it to know
    // whether there is a date to read.
    std::optional<RowDates> rowDates;
    std::optional<CompanionRows> rows;
    std::optional<PairedDates> paired;
    // The folder and source of each primary planned, for its companions.
    std::map<int, std::pair<std::string, std::string>> primaries;
    // The name each primary planned to be transferred gets, for its companions' names.
    std::map<int, std::string> primaryNames;
    SourceFolders sources;
    PreviewFolders folders;
    // Keyed by folder path, which gives folders() its order.
    std::map<std::string, PlannedFolder> shown;
    std::optional<RowNaming> naming;
    // Files skipped for their content: the content index as it stands, opened at the first
    // row that asks.
    std::unique_ptr<SortTwins> twins;
};

SortPlanner::SortPlanner(const ResultsList& list, const std::string& base,
                         const DateSettings& dates, const SortChoices& choices,
                         DateReaders* readers, int total)
    : list_(list), base_(base), dates_(dates), choices_(choices),
      state_(std::make_unique<State>()) {
    // One naming serves the whole plan, since its {seq} and {day-seq} counters must carry over
    // from row to row.
    state_->naming.emplace(choices.folders, choices.names);
    if (choices.rule == SortRule::DateTaken) {
        state_->rowDates.emplace(list, total, readers);
    }
    // Comes before followOrder() and `paired`, which both need the rows' order and pairing.
    state_->rows.emplace(list, total, choices.companions);
    if (state_->rowDates) {
        // With companions the planning order may differ from the list's, and the readers, which
        // read ahead, have to be told the order the dates will be asked in.
        if (choices.companions) {
            state_->rowDates->followOrder(state_->rows->order());
        }
        state_->paired.emplace(*state_->rowDates, *state_->rows);
    }
}

const std::vector<int>& SortPlanner::order() const {
    return state_->rows->order();
}

// Defined here, where State is a complete type: the unique_ptr could not delete it from the
// header.
SortPlanner::~SortPlanner() = default;

// An empty result means only that the wait for a date was stopped. A row that fails is returned as
// a plan, and since PlannedRow starts as PlannedStep::Fails, the early returns below need to set
// no more than `failure`.
std::optional<PlannedRow> SortPlanner::plan(int row, const std::function<bool()>& keepGoing) {
    PlannedRow planned;
    planned.row = row;
    planned.source = std::string(list_.path(row));
    // Tested first, so that clutter costs no date reading, uses up no sequence number and adds no
    // folder to the plan.
    if (choices_.skipClutter && isCardClutter(planned.source)) {
        planned.step = PlannedStep::SkipClutter;
        return planned;
    }
    std::optional<CivilDate> taken;
    if (!readTaken(planned, keepGoing, taken)) {
        return std::nullopt;
    }
    // No value means the row failed; an empty string is a valid answer that asks for the source's
    // own name. The two must not be confused below.
    const std::optional<std::string> name = placeRow(planned, taken);
    // Twins are looked up before the folder is viewed, so a folder whose rows are all skipped here
    // never enters the plan's folders.
    if (name && (choices_.skipSorted || choices_.skipIdentical)) {
        const Result<bool> skipped = skipTwin(planned, *name);
        if (!skipped) {
            planned.failure = skipped.reason();
            return planned;
        }
        if (skipped.value()) {
            return planned;
        }
    }
    FolderView* folder = name ? viewFolder(planned) : nullptr;
    if (folder != nullptr) {
        decideRow(planned, *folder, *name);
    }
    return planned;
}

// The row's date taken, under that rule; false when the wait for it was stopped.
bool SortPlanner::readTaken(PlannedRow& planned, const std::function<bool()>& keepGoing,
                            std::optional<CivilDate>& taken) {
    std::optional<TakenDate> read;
    if (state_->rowDates) {
        // An empty `keepGoing` counts as "go on"; calling an empty std::function would throw.
        read =
            state_->paired->take(planned.row, [&keepGoing] { return !keepGoing || keepGoing(); });
        if (!read) {
            return false;
        }
        planned.taken = read->outcome;
        // An undated file is no failure: `taken` stays empty, and the folder and name are then
        // chosen without it.
        if (read->dated()) {
            taken = filingDate(read->date, read->secondsOfDay, choices_.clock).date;
        }
    }
    planned.dateSource = dateSourceOf(choices_.rule, read, !choices_.undated.empty());
    return true;
}

// The row's folder, and the name it asks for there (empty: its own); none where the row fails
// (a date that is no date ends the sort there).
std::optional<std::string> SortPlanner::placeRow(PlannedRow& planned,
                                                 const std::optional<CivilDate>& taken) {
    const DateLevels levels{choices_.month, choices_.day, choices_.layout, choices_.undated};
    // A companion goes where its primary goes, whatever its own dates say.
    const int primary = choices_.companions ? state_->rows->primaryOf(planned.row) : 0;
    // Works only because order() is followed, the primary being planned before its companions. A
    // primary skipped as clutter, or one that got no folder, is not in the map, and its companion
    // is then placed on its own. Without companions the map stays empty, so the 0 above finds
    // nothing.
    const auto leader = state_->primaries.find(primary);
    const bool follows = leader != state_->primaries.end();
    if (follows) {
        planned.companionOf = leader->second.second;
    }
    const Result<std::string> folder =
        follows
            ? Result<std::string>::success(leader->second.first)
            : destinationFolder(base_, list_, planned.row, choices_.rule, levels, dates_, taken);
    // Only a row placed by its own date can get here, as a followed folder is always a success.
    // This ends the whole plan, while a refused name or level further down fails just its row.
    if (!folder) {
        planned.failure = folder.reason();
        ended_ = true;
        return std::nullopt;
    }
    // A companion takes its name from its primary's, and no number of the name template.
    Result<RowPlace> place =
        follows ? Result<RowPlace>::success(RowPlace{folder.value(), {}})
                : state_->naming->place(base_, folder.value(), list_, planned.row, choices_.rule,
                                        levels, dates_, taken, planned.dateSource);
    if (!place) {
        planned.failure = place.reason();
        return std::nullopt;
    }
    // A companion's folder is its primary's, whatever the folder template says of its own values.
    planned.folder = follows ? folder.value() : place.value().folder;
    // Noted before the twin check and the placement decision, so companions still go to this
    // folder when the photo itself is skipped, stays or fails there.
    if (choices_.companions && state_->rows->hasCompanions(planned.row)) {
        state_->primaries[planned.row] = {planned.folder, planned.source};
    }
    return std::move(place.value().name);
}

// The destination folder as the sort would come to it, noted the first time; none where it
// can't be.
FolderView* SortPlanner::viewFolder(PlannedRow& planned) {
    const Result<PreviewFolders::Found> found = state_->folders.view(base_, planned.folder);
    if (!found) {
        planned.failure = found.reason();
        return nullptr;
    }
    // Whether the folder would be made is settled at the first look; later rows bound for it don't
    // change that, they only add to its file count.
    if (found.value().firstTime) {
        PlannedFolder& shown = state_->shown[planned.folder];
        shown.path = planned.folder;
        shown.made = !found.value().view->exists();
        shown.firstMade = found.value().firstMissing;
    }
    return found.value().view;
}

// The sort's own decision for the row in its folder's read-only view.
void SortPlanner::decideRow(PlannedRow& planned, FolderView& folder, const std::string& name) {
    // Stays empty for a row that goes on its own, and for a companion whose primary is not to be
    // transferred, since no new name was then given that it could match.
    std::optional<std::string> like;
    if (!planned.companionOf.empty()) {
        const int primary = state_->rows->primaryOf(planned.row);
        if (const auto primaryName = state_->primaryNames.find(primary);
            primaryName != state_->primaryNames.end()) {
            like = companionNameLike(splitPath(planned.companionOf).name, primaryName->second,
                                     splitPath(planned.source).name);
        }
    }
    // `sources` and the folder views live as long as the planner, so the decision can take account
    // of the rows planned before this one.
    Placement placement = decidePlacement(state_->sources, planned.source, planned.folder, folder,
                                          choices_.mode, choices_.skipIdentical, name, like);
    planned.name = std::move(placement.name);
    planned.failure = std::move(placement.failure);
    planned.nameLikeTaken = placement.likeTaken;
    // Recorded after the decision, because the name given may differ from the one asked for, and
    // companions must match the one given.
    if (placement.step == PlacementStep::Transfer && choices_.companions &&
        state_->rows->hasCompanions(planned.row)) {
        state_->primaryNames[planned.row] = planned.name;
    }
    // There is no default case, so that a compiler can warn when a new PlacementStep is not
    // handled.
    switch (placement.step) {
    case PlacementStep::Transfer:
        planned.step = PlannedStep::Transfer;
        // Only transfers count: of three rows for one folder, one transferred, one identical and
        // one staying, `files` ends at 1.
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
}

// Fills `step` and `twin` only when a twin is found; on false the row goes on to decideRow(),
// which can still find an identical file under the name it asks for.
Result<bool> SortPlanner::skipTwin(PlannedRow& planned, const std::string& name) {
    if (!state_->twins) {
        Result<std::unique_ptr<SortTwins>> opened = SortTwins::openAsItStands(
            ContentIndex::defaultPath(), base_, {choices_.skipSorted, choices_.skipIdentical});
        // `twins` stays null after a failed opening, so the next row that asks tries again, and
        // each such row carries the failure itself.
        if (!opened) {
            return Result<bool>::failure(opened.reason());
        }
        state_->twins = std::move(opened.value());
    }
    const Result<SortTwins::Answer> answer =
        state_->twins->twinOf(planned.source, planned.folder, name);
    if (!answer) {
        return Result<bool>::failure(answer.reason());
    }
    if (!answer.value().twin) {
        return Result<bool>::success(false);
    }
    // Used for a twin found under either choice, skipSorted or skipIdentical; SkipIdentical is
    // left to decideRow().
    planned.step = PlannedStep::SkipSorted;
    planned.twin = *answer.value().twin;
    return Result<bool>::success(true);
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
    // The row that ends the sort is still added to the plan with its failure; ended() then stops
    // the loop before the next one.
    for (std::size_t at = 0; at < order.size() && !planner.ended(); ++at) {
        std::optional<PlannedRow> planned = planner.plan(order[at], keepGoing);
        if (!planned) {
            break;
        }
        plan.rows.push_back(std::move(*planned));
        // Set anew at each row, so it is true only after the last: with three rows, at `at` = 2,
        // where 2 + 1 == 3. If that last row ends the sort, it stays false.
        plan.completed = at + 1 == order.size() && !planner.ended();
    }
    // A list of the header alone has nothing to plan, and a loop that never runs would leave the
    // plan looking stopped.
    plan.completed = plan.completed || total <= 1;
    plan.folders = planner.folders();
    return plan;
}

void countRow(PlanCounts& counts, const PlannedRow& row) {
    switch (row.step) {
    case PlannedStep::Transfer:
        ++counts.transferred;
        break;
    // Both kinds of twin share one count, as the summary does not tell them apart.
    case PlannedStep::SkipIdentical:
    case PlannedStep::SkipSorted:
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

// Each row takes exactly one step, so the five counts add up to the number of rows.
PlanCounts planCounts(const std::vector<PlannedRow>& rows) {
    PlanCounts counts;
    for (const PlannedRow& row : rows) {
        countRow(counts, row);
    }
    return counts;
}

} // namespace brelk
