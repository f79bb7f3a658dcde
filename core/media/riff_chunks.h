// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/media/byte_source.h"

#include <optional>
#include <string>

namespace brelk {

// The text of an AVI's "IDIT" chunk (the date the camera wrote, in words), found in the RIFF
// file's lists at any depth up to a few, every chunk checked to lie inside its list.
std::optional<std::string> riffDateText(ByteSource& source);

} // namespace brelk
