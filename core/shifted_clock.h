// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace brelk {

// Whether two modification times (ns since the epoch) can be one file's, seen once before and
// once after the camera's clock or zone moved: equal to the second, or apart by a whole number
// of quarter hours (15, 30 or 60 minutes and their multiples) up to 24 hours. A cheap sign
// that a card's file was imported before; only its bytes can confirm it.
bool sameTimeOrShiftedClock(std::int64_t oneNs, std::int64_t otherNs);

} // namespace brelk
