// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"
#include "core/result.h"
#include "core/results_list.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brelk {

// The items of "Сортировать по", in their order.
enum class SortRule { ModificationDate = 0, CreationDate = 1, Extension = 2, DateTaken = 3 };

// The items of "Вид папок", in their order: how the date levels are named and nested.
enum class FolderLayout {
    MonthName = 0,     // 2006/Октябрь/24: the program's own layout, the default
    MonthNumber = 1,   // 2006/10/24: lists in calendar order in every file manager
    NumberAndName = 2, // 2006/10 Октябрь/24: calendar order, the name still there
    OneLevel = 3,      // 2006-10-24: one folder per date, no nesting
};
constexpr int kFolderLayouts = 4;

// The levels below the year that "Месяц" and "Число" ask for, and how they are laid out.
struct DateLevels {
    DateLevels(bool withMonth = false, bool withDay = false,
               FolderLayout levelsLayout = FolderLayout::MonthName, std::string undatedFolder = {})
        : month(withMonth), day(withDay), layout(levelsLayout), undated(std::move(undatedFolder)) {}

    bool month;
    bool day;
    FolderLayout layout;
    // Under SortRule::DateTaken, the one folder (checked by checkUndatedFolder()) that files
    // without a date taken go to; empty: they go by their modification date, as described.
    std::string undated;
};

// The folder template ("{year}/{month-name}/{day}") that makes the same folders as `levels`
// (DateFolder(), without the last separator); undated files aside.
std::string folderPreset(const DateLevels& levels);

// Appends one separator and collapses every run of separators into one.
std::string normaliseBase(std::string_view text, char separator = '/');

// "yyyy/", then optionally the stand-alone month name and "dd", each level ending with the
// separator. Fails with the conversion error's message for a text that is no date.
Result<std::string> DateFolder(std::string_view dateText, bool month, bool day,
                               const DateSettings& dates, char separator = '/');
// The same levels for a date already known to be valid.
std::string DateFolder(const CivilDate& date, bool month, bool day, const DateSettings& dates,
                       char separator = '/');
// The levels of `levels` for a valid date in its layout, the last one ending with the separator:
// "2006/10/", "2006-10-24/", "2006/10 Октябрь/24/".
std::string DateFolder(const CivilDate& date, const DateLevels& levels, const DateSettings& dates,
                       char separator = '/');

// The folder row `row` of the list goes to. Under SortRule::DateTaken, `taken` is the date read
// from the file itself; a file without one (std::nullopt, or no valid date) goes by its
// modification date, as under SortRule::ModificationDate, or into `levels.undated` where that
// is chosen. The other rules ignore `taken`.
Result<std::string> destinationFolder(const std::string& base, const ResultsList& list, int row,
                                      SortRule rule, bool month, bool day,
                                      const DateSettings& dates,
                                      const std::optional<CivilDate>& taken = std::nullopt,
                                      char separator = '/');
// The same in a layout of "Вид папок".
Result<std::string> destinationFolder(const std::string& base, const ResultsList& list, int row,
                                      SortRule rule, const DateLevels& levels,
                                      const DateSettings& dates,
                                      const std::optional<CivilDate>& taken = std::nullopt,
                                      char separator = '/');

} // namespace brelk
