// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/undo_run.h"

#include <string>

namespace brelk {

// "Отменено: возвращено N, удалено копий M, оставлено K" and the like, in the user's language.
std::string undoSummaryText(const UndoSummary& summary);
// The status line, then each file kept and why.
std::string undoReportText(const UndoSummary& summary);

} // namespace brelk
