// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/media/byte_source.h"
#include "core/taken_date.h"
#include "platform/dates/local_dates.h"

#include <optional>

namespace brelk {

// The date a photo or a video was taken, read from the file itself, for the sort rule
// "Дате съёмки". Only the sandboxed date reader calls it: the file is untrusted and its readers
// (Exiv2's among them) may crash or hang on a damaged one.
//
// The sources, in order; the first that gives a date wins:
//  1. Exif (Exiv2): DateTimeOriginal of the Exif IFD, then of IFD0 (some TIFFs), then
//     DateTimeDigitized; then XMP through Exiv2's toolkit: exif:DateTimeOriginal,
//     photoshop:DateCreated, xmp:CreateDate. Dates as written: the camera's own clock.
//  2. What Exiv2 misses, by bounded readers of the container: a HEIF/AVIF image's Exif item, a
//     PNG's eXIf chunk, then its "Creation Time" text; an AVI's "IDIT" date in words.
//  3. A movie header's creation time (MP4, MOV, 3GP: UTC), as the local date by the zone's rules
//     at that instant. Videos are read by our own box reader only, never by Exiv2's.
//  4. The XMP packet read as text, the one Exiv2 held or the first one in the file.
// The file's content decides, not its name: a file without a date here is dated by its name
// next, by the sort itself (RowDates, dateInFileName()), and by its modification date last.
class DateTakenReader {
public:
    // Sets up Exiv2 for the process (its log muted, BMFF on); call before any lock-down.
    DateTakenReader();
    // The date of the open file `fd` (read with pread only). Never throws.
    TakenDate read(int fd);

private:
    std::optional<CivilDate> movieDate(ByteSource& bytes);

    LocalDates localDates_;
};

} // namespace brelk
