// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_source.h"
#include "core/date_text.h"
#include "core/destination_rules.h"
#include "core/path_template.h"
#include "core/result.h"
#include "core/results_list.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace brelk {

// Where a row goes and the name it gets there.
struct RowPlace {
    std::string folder; // the destination folder's path, ending in '/'
    std::string name;   // the name it asks for; empty: the source's own
};

// A file of `values` placed by the templates, with the checks the sort makes (RowNaming::place()):
// `folder` is the rule's, kept without a folder template or when `byDate` is false (a file
// sorted by its extension, or into the undated folder).
Result<RowPlace> placeByTemplates(const std::string& base, std::string folder,
                                  const std::optional<PathTemplate>& folders,
                                  const std::optional<PathTemplate>& names,
                                  const TemplateValues& values, bool byDate,
                                  const DateSettings& dates);

// Makes each row's folder and name from a sort's templates, the rows taken in list order, so
// that the sort and its preview number them alike ({seq} within the run, {day-seq} within each
// day). Without templates, folders are the rule's (destinationFolder()) and names the sources'.
class RowNaming {
public:
    RowNaming(std::optional<PathTemplate> folders, std::optional<PathTemplate> names);

    // Row `row`'s place, `folder` being the one destinationFolder() gave it; `taken` and `source`
    // as the sort read them. A name or level the disk can't hold (over 255 bytes, "." or "..")
    // fails with NameRefused or InvalidFolderName: that row fails, not the sort.
    Result<RowPlace> place(const std::string& base, std::string folder, const ResultsList& list,
                           int row, SortRule rule, const DateLevels& levels,
                           const DateSettings& dates, const std::optional<CivilDate>& taken,
                           DateSource source);

private:
    TemplateValues valuesOf(const ResultsList& list, int row, const CivilDate& date,
                            DateSource source, bool dated);

    std::optional<PathTemplate> folders_;
    std::optional<PathTemplate> names_;
    bool wantsTime_ = false;
    std::uint64_t seq_ = 0;
    std::map<std::tuple<int, int, int>, std::uint64_t> daySeq_;
};

} // namespace brelk
