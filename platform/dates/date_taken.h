#pragma once

#include "core/date_text.h"

#include <memory>
#include <optional>
#include <string>

namespace brelk {

// The date a photo or a video was taken, read from the file itself, for the sort rule
// "Дате съёмки".
class DateTakenReader {
public:
    virtual ~DateTakenReader() = default;
    // The calendar date the file was taken; nothing when it holds no usable date, is no photo or
    // video, can't be opened, or is damaged. Never throws.
    virtual std::optional<CivilDate> dateTaken(const std::string& path) = 0;
};

// Reads with Exiv2. A photo gives EXIF DateTimeOriginal, else EXIF DateTimeDigitized, else XMP
// exif:DateTimeOriginal, photoshop:DateCreated, xmp:CreateDate: the date as written, the
// camera's own clock. An MP4 or QuickTime video gives its movie header's creation time, which is
// UTC: its date here is the local one, by the zone's rules at that instant. The file's content
// decides which, not its name.
// A reader keeps some state: one per thread. Readers on several threads may read at once; the
// first one made sets up Exiv2 for the whole process (its log muted, BMFF on, XMP locked).
std::unique_ptr<DateTakenReader> makeExivDateTakenReader();

} // namespace brelk
