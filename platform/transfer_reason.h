#pragma once

#include <string>

namespace brelk {

// Short texts for a message box saying why a file could not be transferred.
inline constexpr const char* kReasonCancelled = "Отменено пользователем";
inline constexpr const char* kReasonNotRegularFile = "Это не обычный файл";
inline constexpr const char* kReasonSourceChanged = "Файл изменился во время копирования";
inline constexpr const char* kReasonTooBigForFat =
    "Файл больше 4 ГБ, а диск назначения (FAT32) не может хранить такие файлы";

// The reason for a failed system call, in Russian, from its errno value; a value without a
// wording of its own is named by its number.
std::string reasonForError(int error);

} // namespace brelk
