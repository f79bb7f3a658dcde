// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/journal_text.h"

#include "platform/desktop/ui_text_translated.h"

namespace brelk {

// Turns the journal's enum values into translated words, one uiText lookup per value, with no
// state kept between calls. The switch has no default, so a value it doesn't name drops out of it
// and yields an empty string.
std::string sortStateText(SortState state) {
    switch (state) {
    case SortState::Running:
        return uiText(BRELK_TR("brelk::JournalText", "идёт"));
    case SortState::Done:
        return uiText(BRELK_TR("brelk::JournalText", "завершена"));
    case SortState::Cancelled:
        return uiText(BRELK_TR("brelk::JournalText", "остановлена"));
    case SortState::Interrupted:
        return uiText(BRELK_TR("brelk::JournalText", "прервана сбоем"));
    case SortState::Undone:
        return uiText(BRELK_TR("brelk::JournalText", "отменена"));
    }
    return {};
}

// Move is the only mode tested for; whatever else comes in reads as copying.
std::string transferModeText(TransferMode mode) {
    return mode == TransferMode::Move ? uiText(BRELK_TR("brelk::JournalText", "перемещение"))
                                      : uiText(BRELK_TR("brelk::JournalText", "копирование"));
}

} // namespace brelk
