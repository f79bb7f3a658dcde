// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/journal/sort_journal.h"
#include "platform/transfer/transfer_observer.h"

#include <string>

namespace brelk {

// The words the journal's lists show, the window's and the command line's alike, in the user's
// language: a sort's state ("завершена") and its mode ("перемещение").
std::string sortStateText(SortState state);
std::string transferModeText(TransferMode mode);

} // namespace brelk
