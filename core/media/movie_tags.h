// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/media/byte_source.h"

#include <optional>
#include <string>

namespace brelk {

// What a movie's metadata (beside its header's UTC time) says of when and by what it was made:
//  - the creation date as text, with the zone it was taken in: the "com.apple.quicktime.
//    creationdate" of the "keys"/"ilst" metadata phones write ("2019-07-15T01:30:00+0900"),
//    else a QuickTime user data "©day";
//  - the camera's make: the metadata's "com.apple.quicktime.make", a user data "©mak", or the
//    name of the maker whose own user data boxes are there (Canon's "CNCV"/"CNTH", Nikon's
//    "NCDT", GoPro's "GPMF").
// Read from "moov" through the same bounded box walk as the movie header; texts are capped.
struct MovieTags {
    std::optional<std::string> creationDate;
    std::string make;
};
MovieTags movieTags(ByteSource& source);

} // namespace brelk
