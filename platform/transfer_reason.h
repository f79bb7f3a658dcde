#pragma once

#include <string>

namespace brelk {

// Short texts for a message box saying why a file could not be transferred.
inline constexpr const char* kReasonCancelled = "Отменено пользователем";
inline constexpr const char* kReasonNotRegularFile = "Это не обычный файл";
inline constexpr const char* kReasonSourceChanged = "Файл изменился во время копирования";

// The reason for a failed system call, from its errno value, with the system's own wording
// added in parentheses.
std::string reasonForError(int error);

} // namespace brelk
