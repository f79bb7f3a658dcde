// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"

#include <cstdint>

namespace brelk {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back (Howard
// Hinnant's algorithms), for any year an int holds; days before 1970 are negative.
std::int64_t daysFromCivil(const CivilDate& date);
CivilDate civilFromDays(std::int64_t days);

} // namespace brelk
