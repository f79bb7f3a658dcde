// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace brelk {

// Whether the file at `path` is what cameras and desktops leave on a card beside the photos
// rather than a photo of anyone's: a Mac's resource fork ("._IMG_0001.JPG") or folder index
// (".DS_Store"), Windows' thumbnail caches and folder settings ("Thumbs.db", "desktop.ini"),
// anything in a system's own folders (".Trashes", ".Spotlight-V100", ".fseventsd",
// "System Volume Information", ...), a camera's print order ("MISC/AUTPRINT.MRK") and its
// catalogues of DCIM (".CTG"). Names and folder names compare ignoring letter case.
bool isCardClutter(std::string_view path, char separator = '/');

} // namespace brelk
