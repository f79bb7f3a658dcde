// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/clock_shift.h"
#include "core/date_source.h"
#include "core/date_text.h"
#include "core/destination_rules.h"
#include "core/failure.h"
#include "core/path_template.h"
#include "core/result.h"
#include "core/results_list.h"
#include "core/taken_date.h"
#include "platform/dates/date_readers.h"
#include "platform/transfer/transfer_observer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brelk {

class FolderView;

// The choices a sort is made with, as the sort tab (or a command line) gives them.
struct SortChoices {
    SortRule rule = SortRule::ModificationDate;
    bool month = false;
    bool day = false;
    FolderLayout layout = FolderLayout::MonthName;
    TransferMode mode = TransferMode::Copy;
    bool skipIdentical = false;
    bool skipSorted = false;  // see SortHost::skipSorted()
    bool skipClutter = false; // see isCardClutter()
    bool companions = false;  // sidecars and pairs go with their photo (findCompanions())
    std::string undated;      // see SortHost::undatedFolder()
    ClockRules clock;         // see SortHost::clockRules()
    // See SortHost::folderTemplate() and nameTemplate(); none: as today.
    std::optional<PathTemplate> folders;
    std::optional<PathTemplate> names;
};

// What the sort would do with one row.
enum class PlannedStep {
    Transfer,      // copied or moved to `folder` + `name`
    SkipIdentical, // its identical twin stands at `folder` + `name` already
    Stays,         // moved into the folder that holds it: it stays where it is
    SkipClutter,   // left alone as card clutter (isCardClutter()): no folder, no name
    SkipSorted,    // its content is in the destination already, at `twin`: it stays
    Fails          // `failure` says why
};

struct PlannedRow {
    int row = 0;
    std::string source;
    std::string folder; // the destination folder's path, ending in '/'
    std::string name;   // the file's name there; empty when it fails
    PlannedStep step = PlannedStep::Fails;
    // Under the date-taken rule: whether the file had a date taken, or its name one (else its
    // mtime is used).
    std::optional<TakenOutcome> taken;
    DateSource dateSource = DateSource::None; // where the date it is sorted by came from
    // The source of the photo it goes with, as a companion; empty: it goes on its own.
    std::string companionOf;
    // As a companion: the name after its photo's was taken, it has a free one of its own.
    bool nameLikeTaken = false;
    std::optional<Failure> failure;
    std::string twin; // SkipSorted
};

struct PlannedFolder {
    std::string path;  // ending in '/'
    bool made = false; // the sort would make it
    // The first level of it the sort would make (it or one above it), without the '/'.
    std::string firstMade;
    int files = 0; // files the sort would copy or move there
};

struct SortPlan {
    std::vector<PlannedRow> rows;
    std::vector<PlannedFolder> folders; // in the order of their paths
    // False when stopped by `keepGoing`, or at a row whose date text is no date: the sort
    // would end there with that row's failure, the rows after it untouched.
    bool completed = false;
};

// Plans a sort one row at a time, in the list's order, as the sort decides it
// (decidePlacement() over read-only folder views): planSort() runs it over a whole list, the
// command line's dry run over the rows as the search lists them. Rows must come in order(), each
// once; without companions a row is planned from its cells alone, so it may be planned as soon
// as it is listed; with them, only once the whole list (`total` rows) is.
class SortPlanner {
public:
    // `total` is the list's row count for the readers of dates taken, which read ahead; it
    // matters only under the date-taken rule.
    SortPlanner(const ResultsList& list, const std::string& base, const DateSettings& dates,
                const SortChoices& choices, DateReaders* readers = nullptr, int total = 0);
    ~SortPlanner();
    SortPlanner(const SortPlanner&) = delete;
    SortPlanner& operator=(const SortPlanner&) = delete;

    // The rows in the order they are to be planned (CompanionRows::order()).
    const std::vector<int>& order() const;
    // Row `row`'s plan; none when a wait for its date taken was stopped by `keepGoing`. After
    // a row whose date text is no date the sort ends: ended() says so.
    std::optional<PlannedRow> plan(int row, const std::function<bool()>& keepGoing = {});
    bool ended() const { return ended_; }
    // The folders the rows so far go to, in the order of their paths.
    std::vector<PlannedFolder> folders() const;

private:
    struct State;
    // The steps of plan(), in its order. Each fills its part of `planned`; the first two say
    // whether the row goes on to the next.
    bool readTaken(PlannedRow& planned, const std::function<bool()>& keepGoing,
                   std::optional<CivilDate>& taken);
    std::optional<std::string> placeRow(PlannedRow& planned, const std::optional<CivilDate>& taken);
    FolderView* viewFolder(PlannedRow& planned);
    void decideRow(PlannedRow& planned, FolderView& folder, const std::string& name);
    // Whether the row's content is in the destination already (the content index as it
    // stands): then `planned` says where.
    Result<bool> skipTwin(PlannedRow& planned, const std::string& name);

    const ResultsList& list_;
    std::string base_;
    DateSettings dates_;
    SortChoices choices_;
    std::unique_ptr<State> state_;
    bool ended_ = false;
};

// What a sort of rows 1 to total - 1 with `choices` into `base` would do, writing nothing:
// each row's destination folder and the name it would get there, as the transfer gives names
// ("name (n).ext" after names taken on the disk or by earlier rows, Windows-safe on FAT and
// exFAT), twins it would skip, rows without a date taken, and rows that would fail for what
// can be seen now (a source gone or no regular file, a file or link where a folder should be).
// Dates taken are read by `readers` as the sort reads them; `keepGoing` is asked while waiting
// for them (false stops the plan). What the disk does only when written to (no space, a name
// refused by a FUSE driver) is not known before.
SortPlan planSort(const ResultsList& list, int total, const std::string& base,
                  const DateSettings& dates, const SortChoices& choices,
                  DateReaders* readers = nullptr, const std::function<bool()>& keepGoing = {});

// How many rows of a plan take each step: the counts a preview's summary gives.
struct PlanCounts {
    int transferred = 0; // copied or moved
    // Skipped for an identical twin, in their folder or elsewhere in the destination.
    int identical = 0;
    int stay = 0; // moved into the folder that holds them already
    int fail = 0;
    int clutter = 0; // card clutter left alone
};
PlanCounts planCounts(const std::vector<PlannedRow>& rows);
// Counts `row` in.
void countRow(PlanCounts& counts, const PlannedRow& row);

} // namespace brelk
