#include "platform/transfer_reason.h"

#include <cerrno>
#include <cstring>

namespace brelk {

namespace {

const char* shortReason(int error) {
    switch (error) {
    case ENOENT:
        return "Файл не найден";
    case ENOSPC:
        return "Нет места на диске";
    case EDQUOT:
        return "Превышена дисковая квота";
    case EROFS:
        return "Диск защищён от записи";
    case EACCES:
    case EPERM:
        return "Нет прав доступа";
    case ENAMETOOLONG:
        return "Слишком длинное имя";
    case ENOTDIR:
        return "Часть пути не является папкой";
    case EISDIR:
        return "Это папка";
    case ELOOP:
        return "Слишком много символических ссылок";
    case EIO:
        return "Ошибка чтения или записи на диске";
    case EBUSY:
    case ETXTBSY:
        return "Файл занят";
    case EMFILE:
    case ENFILE:
        return "Открыто слишком много файлов";
    case ECANCELED:
        return kReasonCancelled;
    default:
        return "Системная ошибка";
    }
}

} // namespace

std::string reasonForError(int error) {
    char buffer[256];
    // GNU strerror_r: thread-safe, returns the text (maybe not in buffer).
    const char* detail = strerror_r(error, buffer, sizeof buffer);
    return std::string(shortReason(error)) + " (" + detail + ")";
}

} // namespace brelk
