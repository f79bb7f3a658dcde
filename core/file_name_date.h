// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace brelk {

// A date and time read from a file's name.
struct NameDate {
    CivilDate date;
    int hour = 0; // with minute and second: 0 when the name gives the date alone
    int minute = 0;
    int second = 0;
    // The name gives the instant in UTC (Google's "PXL_"), not the camera's own clock: its
    // local date depends on the zone.
    bool utc = false;
    friend bool operator==(const NameDate&, const NameDate&) = default;
};

// The date in the name of a file as cameras, phones, messengers and screenshot tools name them:
// "IMG_20190714_233000.jpg", "VID_20190714_233000.mp4", "PXL_20190714_213000123.jpg" (UTC),
// "20190714_233000.jpg", "signal-2019-07-14-233000.jpg", "IMG-20190714-WA0001.jpg" (the date
// alone), "Screenshot_2019-07-14-23-30-00.png", "Screenshot 2019-07-14 at 23.30.00.png"…
// `name` is the file's name without its folder; letter case is ignored. Nothing unless the
// whole pattern matches with a real date and time of a year from 1970 to `latestYear`; a
// number that runs on past its field ("IMG_201907145_…") is no match. Reads each byte at most
// once per pattern of a short table: the name's length bounds the work.
std::optional<NameDate> dateInFileName(std::string_view name, int latestYear);

// The seconds since 1970-01-01 00:00 UTC of the date and time given as UTC.
std::int64_t utcSeconds(const NameDate& date);

} // namespace brelk
