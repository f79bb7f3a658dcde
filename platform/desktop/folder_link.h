// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"

#include <string>

namespace brelk {

// Shows the folder (its bytes) in the desktop's file manager; fails when no program took it.
Status openInFileManager(const std::string& folder);

} // namespace brelk
