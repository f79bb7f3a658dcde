#pragma once

#include "platform/desktop/ui_text_translated.h"

#include <string>

namespace brelk {

// Short texts for a message box saying why a file could not be transferred (uiText words them
// in the user's language).
inline constexpr UiText kReasonCancelled =
    BRELK_TR("brelk::TransferReason", "Отменено пользователем");
inline constexpr UiText kReasonNotRegularFile =
    BRELK_TR("brelk::TransferReason", "Это не обычный файл");
inline constexpr UiText kReasonSourceChanged =
    BRELK_TR("brelk::TransferReason", "Файл изменился во время копирования");
inline constexpr UiText kReasonTooBigForFat =
    BRELK_TR("brelk::TransferReason",
             "Файл больше 4 ГБ, а диск назначения (FAT32) не может хранить такие файлы");

// The reason for a failed system call, in the user's language, from its errno value; a value
// without a wording of its own is named by its number.
std::string reasonForError(int error);

} // namespace brelk
