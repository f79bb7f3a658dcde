// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"

#include <string>

namespace brelk {

// The answer before a sort: makes the destination folder `path` with every missing level and
// checks that a file can be written in it, so that a destination no file can reach (read-only,
// not the user's, a file in the way) is one message and no sort, not one failure per file.
// Fails with ensureFolder's reason, or with a NoPermission failure at step CheckingDestination.
// Any other answer of the disk (full, slow to say) lets the sort go on and report per file.
Status prepareDestination(const std::string& path);

} // namespace brelk
