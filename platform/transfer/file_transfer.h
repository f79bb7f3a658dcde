// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"
#include "platform/transfer/destination_folders.h"
#include "platform/transfer/transfer_group.h"
#include "platform/transfer/transfer_observer.h"

#include <string>

namespace brelk {

// Copies or moves one file into one folder, never replacing anything: a taken name becomes
// "name (2).ext", "name (3).ext", ... The file is a group of its own (see TransferGroup): its
// data is on disk before it gets its name, and a moved source goes only after that. On success
// returns the path the file now has; on failure the reason, with the source untouched and no
// partial file left behind.
Result<std::string> transferFile(const std::string& source, const std::string& destinationFolder,
                                 TransferMode mode, TransferObserver* observer = nullptr);

} // namespace brelk
