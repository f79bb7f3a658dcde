// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"

#include <string_view>

namespace brelk {

// The longest name the folder for files without a date taken may have, in bytes: what every
// disk Brelk sorts onto holds as one name.
inline constexpr std::size_t kUndatedFolderMaxBytes = 255;

// Whether `name` can be the one folder level, right below the destination, that files without a
// date taken go to. A name is refused (InvalidFolderName, path: the name) when it is empty, "."
// or "..", holds a separator, a control character or a character FAT and NTFS refuse, ends in a
// space or a dot (which those disks drop), or is too long: the same name must be valid on every
// disk, so that the same choice sorts a card and an NTFS disk alike.
Status checkUndatedFolder(std::string_view name);

} // namespace brelk
