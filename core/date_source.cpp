// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/date_source.h"

namespace brelk {

// Names the source that dated a file, then gives that source its fixed word for scripts. The sort
// rule decides alone unless it is DateTaken; then the outcome of the reading counts, and
// undatedFolder matters just where no date was found or read. Values that no case returns for end
// as None.
DateSource dateSourceOf(SortRule rule, const std::optional<TakenDate>& taken, bool undatedFolder) {
    switch (rule) {
    case SortRule::ModificationDate:
        return DateSource::Modified;
    case SortRule::CreationDate:
        return DateSource::Created;
    case SortRule::Extension:
        return DateSource::None;
    case SortRule::DateTaken:
        break;
    }
    // No reading at all differs from one that found nothing: this gives None even when
    // undatedFolder is false.
    if (!taken) {
        return DateSource::None;
    }
    switch (taken->outcome) {
    case TakenOutcome::Date:
        switch (taken->from) {
        case TakenFrom::Exif:
            return DateSource::Exif;
        case TakenFrom::Xmp:
            return DateSource::Xmp;
        case TakenFrom::Video:
            return DateSource::Video;
        }
        // Keeps an unlisted `from` out of the file-name case below.
        break;
    case TakenOutcome::FileName:
        return DateSource::FileName;
    case TakenOutcome::None:
    case TakenOutcome::Unreadable:
        return undatedFolder ? DateSource::None : DateSource::Modified;
    }
    return DateSource::None;
}

std::string_view dateSourceName(DateSource source) {
    switch (source) {
    case DateSource::Exif:
        return "exif";
    case DateSource::Xmp:
        return "xmp";
    case DateSource::Video:
        return "video";
    case DateSource::FileName:
        return "file-name";
    case DateSource::Modified:
        return "modified";
    case DateSource::Created:
        return "created";
    case DateSource::None:
        break;
    }
    return "none";
}

} // namespace brelk
