// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/date_text.h"

#include <cstdint>
#include <optional>

namespace brelk {

// What reading a file's date taken gave: a date; none, since the file holds no usable date or is
// no photo or video; or nothing known, since the file couldn't be read or its reader failed
// (crashed, hung, ran out of its limits). Without a date the sort takes the modification date.
// FileName: the file gave none (or couldn't be read), and the date is the one its name holds
// (dateInFileName()); never a reader's answer, since the name is no content of the file.
enum class TakenOutcome : std::uint8_t { Date, None, Unreadable, FileName };

// Where a reader found a Date: the photo's EXIF (or the format's own date fields, as PNG's
// text and IPTC), an XMP packet (in the file or a sidecar), or a video's own header.
enum class TakenFrom : std::uint8_t { Exif, Xmp, Video };

struct TakenDate {
    TakenOutcome outcome = TakenOutcome::None;
    CivilDate date{};
    TakenFrom from = TakenFrom::Exif; // for a Date only
    // The local time of day the date was taken at (0..86399), where its source has one: what a
    // clock shift and the day's start (filingDate()) need.
    std::optional<int> secondsOfDay;

    static TakenDate of(const CivilDate& date, TakenFrom from,
                        std::optional<int> secondsOfDay = std::nullopt) {
        return {TakenOutcome::Date, date, from, secondsOfDay};
    }
    static TakenDate none() { return {}; }
    static TakenDate unreadable() { return {TakenOutcome::Unreadable, {}, TakenFrom::Exif, {}}; }
    // Whether `date` holds the date to sort by.
    bool dated() const {
        return outcome == TakenOutcome::Date || outcome == TakenOutcome::FileName;
    }
    // The same date taken from the same source; the time of day is compared on its own, so
    // that a day read alike from a source with a time and from one without still compares so.
    friend bool operator==(const TakenDate& a, const TakenDate& b) {
        return a.outcome == b.outcome && a.date == b.date && a.from == b.from;
    }
};

} // namespace brelk
