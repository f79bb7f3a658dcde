// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"
#include "platform/journal/sort_journal.h"

#include <memory>

namespace brelk {

// The journal at its usual place for the command line: a damaged one is set aside beside
// itself, and said so on standard error with where it went, and a new one begun.
Result<std::unique_ptr<SortJournal>> openCliJournal();

// The retention rule as the settings give it.
JournalRetention storedRetention();

// Prunes `journal` by the stored rule after a sort; a failure is told on standard error.
void pruneAfterSort(SortJournal& journal);

} // namespace brelk
