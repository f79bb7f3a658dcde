// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brelk {

// A file that belongs with a photo (or video) in the same folder and should land beside it.
enum class CompanionKind {
    Sidecar,   // NAME.xmp or NAME.EXT.xmp, .thm, .aae, .pp3, .dop
    LiveVideo, // a Live Photo's NAME.mov / NAME.mp4 beside NAME.heic / NAME.jpg
    RawTwin    // a RAW's JPEG twin NAME.JPG beside NAME.CR2, NEF, ARW, DNG, RW2, ...
};

struct CompanionOf {
    int primary = -1; // the index of the file it goes with; -1: it goes on its own
    CompanionKind kind = CompanionKind::Sidecar;
};

// For each of `paths`, the file among them it is a companion of. Names compare ignoring the
// case of ASCII letters, as cameras write both; only files in the same folder pair. A file
// that is itself a companion is never a primary (NAME.xmp beside NAME.CR2 and NAME.JPG goes
// with the RAW), and where several files share a stem the RAW comes first, then a photo.
std::vector<CompanionOf> findCompanions(const std::vector<std::string>& paths);

// The name a companion asks for to stay its primary's pair, once the primary, whose own name is
// `primary`, was given `given` (a taken name's "IMG_0003 (2).JPG", a name template's): the given
// name's stem, then what follows the primary's stem in the companion's own name `companion`.
// "IMG_0003.JPG" given "IMG_0003 (2).JPG" takes "IMG_0003.xmp" to "IMG_0003 (2).xmp" and
// "IMG_0003.JPG.xmp" to "IMG_0003 (2).JPG.xmp". Where the primary kept its own name, the
// companion's own name, letter case and all. None when the names don't pair.
std::optional<std::string> companionNameLike(std::string_view primary, std::string_view given,
                                             std::string_view companion);

} // namespace brelk
