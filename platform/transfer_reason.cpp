/*
 * Turns an errno value into a short Russian text for the user. A switch holds the known wordings,
 * and values outside it fall back to their number, so the result is never empty.
 */
#include "platform/transfer_reason.h"

#include <cerrno>

namespace brelk {

namespace {

// Returns a string literal, or nullptr for a value without a wording; test for null before
// building a std::string from it. On Linux ENOTSUP equals EOPNOTSUPP, so adding it as another case
// would not compile.
const char* wording(int error) {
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
        return "Ошибка чтения или записи на диске (диск мог быть извлечён)";
    case EBUSY:
    case ETXTBSY:
        return "Файл занят";
    case EMFILE:
    case ENFILE:
        return "Открыто слишком много файлов";
    case EFBIG:
        return "Файл слишком велик для этого диска";
    case EEXIST:
        return "Файл с таким именем уже существует";
    case EINVAL:
        return "Диск не принимает такое имя или такое действие";
    case ENOSYS:
    case EOPNOTSUPP:
        return "Диск не поддерживает это действие";
    case EXDEV:
        return "Файл на другом диске";
    case ENODEV:
    case ENXIO:
    case ENOTCONN:
    case ESTALE:
        return "Диск недоступен (мог быть извлечён)";
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ECONNRESET:
        return "Сетевой диск не отвечает";
    case ENOMEM:
        return "Недостаточно памяти";
    case EILSEQ:
        return "Имя содержит знаки, недопустимые на этом диске";
    // Same text as kReasonCancelled in the header, written out separately: change both together.
    case ECANCELED:
        return "Отменено пользователем";
    default:
        return nullptr;
    }
}

} // namespace

std::string reasonForError(int error) {
    if (const char* text = wording(error)) {
        return text;
    }
    // Zero also lands here and gives "№ 0"; EPIPE, 32 on Linux, gives "Системная ошибка № 32".
    return "Системная ошибка № " + std::to_string(error);
}

} // namespace brelk
