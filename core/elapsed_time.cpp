// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/elapsed_time.h"

#include <cstdio>

namespace brelk {

// Splits a span of milliseconds into clock fields by dividing down to each unit and keeping the
// remainder. For example, 90,061,001 is 25 h 1 min 1 s 1 ms, which with ":" gives "01:01:01:001".
std::string formatElapsed(std::int64_t milliseconds, std::string_view separator) {
    if (milliseconds < 0) {
        milliseconds = 0;
    }
    const std::int64_t hours = (milliseconds / 3'600'000) % 24;
    const std::int64_t minutes = (milliseconds / 60'000) % 60;
    const std::int64_t seconds = (milliseconds / 1000) % 60;
    const std::int64_t millis = milliseconds % 1000;
    // A string_view need not end in a null character, which %s relies on, hence the copy.
    const std::string sep(separator);
    char buffer[64];
    // snprintf cuts the text at 63 characters if the separator is very long.
    std::snprintf(buffer, sizeof buffer, "%02lld%s%02lld%s%02lld%s%03lld",
                  static_cast<long long>(hours), sep.c_str(), static_cast<long long>(minutes),
                  sep.c_str(), static_cast<long long>(seconds), sep.c_str(),
                  static_cast<long long>(millis));
    return buffer;
}

} // namespace brelk
