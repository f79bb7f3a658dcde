#pragma once

#include "core/date_text.h"
#include "core/result.h"
#include "core/results_list.h"

#include <string>
#include <string_view>

namespace brelk {

enum class SortRule { ModificationDate = 0, CreationDate = 1, Extension = 2 };

// Appends one separator and collapses every run of separators into one.
std::string normaliseBase(std::string_view text, char separator = '/');

// "yyyy/", then optionally the stand-alone month name and "dd", each level ending with the
// separator. Fails with the conversion error's message for a text that is no date.
Result<std::string> DateFolder(std::string_view dateText, bool month, bool day,
                               const DateSettings& dates, char separator = '/');

// The folder row `row` of the list goes to.
Result<std::string> destinationFolder(const std::string& base, const ResultsList& list, int row,
                                      SortRule rule, bool month, bool day,
                                      const DateSettings& dates, char separator = '/');

} // namespace brelk
