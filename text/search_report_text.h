// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/failure.h"

#include <string>
#include <vector>

namespace brelk {

// The folders a search could not read in full, for a report: a heading, then each folder's
// reason, in the user's language; empty when there are none. The paths are the folders' own
// bytes.
std::string unreadFoldersText(const std::vector<Failure>& unreadFolders);

// The report of a search that could not read some folders: how many, then unreadFoldersText().
std::string searchReportText(const std::vector<Failure>& unreadFolders);

} // namespace brelk
