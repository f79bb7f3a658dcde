// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brelk {

// "HH:nn:ss:zzz" with the locale's time separator for each colon; hours wrap at 24 as a time
// of day does. A negative span counts as zero.
std::string formatElapsed(std::int64_t milliseconds, std::string_view timeSeparator);

} // namespace brelk
