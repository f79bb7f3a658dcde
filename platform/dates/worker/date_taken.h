// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/media/byte_source.h"
#include "core/taken_date.h"
#include "platform/dates/local_dates.h"

#include <optional>
#include <string_view>
#include <vector>

namespace brelk {

// The date a photo or a video was taken, read from the file itself, for the sort rule
// "Дате съёмки". Only the sandboxed date reader calls it: the file is untrusted and its readers
// (Exiv2's among them) may crash or hang on a damaged one.
//
// The sources, in order (their table is in date_taken.cpp; docs/architecture.md shows it): the
// first that gives a valid date wins.
//  1. Exif (Exiv2): DateTimeOriginal of the Exif IFD, then of IFD0 (some TIFFs), then
//     DateTimeDigitized; then XMP through Exiv2's toolkit: exif:DateTimeOriginal,
//     photoshop:DateCreated, xmp:CreateDate; IPTC's DateCreated. Dates as written: the camera's
//     own clock, the local time where the picture was taken (an offset beside it changes
//     nothing). Then the GPS date and time, UTC, as the local date where this machine is.
//  2. What Exiv2 misses, by bounded readers of the container: a HEIF/AVIF image's Exif item, a
//     PNG's eXIf chunk, a WebP's EXIF chunk; then a PNG's "Creation Time" text (compressed or
//     not), an AVI's "IDIT" date in words, its "ICRD".
//  3. Videos, read by our own readers only, never by Exiv2's: a movie's creation date with the
//     offset of where it was taken (an iPhone's Keys:CreationDate) as its local date there; else
//     its header's creation time (MP4, MOV, 3GP: UTC) as the local date by this machine's zone
//     at that instant, or as written for a make whose cameras write their own clock there;
//     Matroska's DateUTC as a header's; an AVCHD camera's date in its H.264 stream, as written.
//  4. The XMP packet read as text, the one Exiv2 held or the first one in the file.
// A TIFF larger than Exiv2 can map within the reader's limits is read through its first part.
// The file's content decides, not its name: a file without a date here is dated by its name
// next, by the sort itself (RowDates, dateInFileName()), and by its modification date last.
class DateTakenReader {
public:
    // Sets up Exiv2 for the process (its log muted, BMFF on); call before any lock-down.
    DateTakenReader();
    // The date of the open file `fd` (read with pread only). Never throws.
    TakenDate read(int fd);

private:
    LocalDates localDates_;
};

// The names of the sources in the order they are tried, for the documentation's check.
std::vector<std::string_view> dateTakenSourceOrder();

} // namespace brelk
