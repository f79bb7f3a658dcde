/*
 * Turns the errno value of a failed call into a short sentence for the user. A switch picks an
 * untranslated text for the errors it knows, and the public function passes that text through
 * uiText, or falls back to one that carries the number. Nothing is kept between calls, and errno
 * itself is not read: the caller passes the value it saved.
 */
#include "platform/transfer/transfer_reason.h"

#include <cerrno>
#include <optional>

namespace brelk {

namespace {

// Errors that mean the same to the user share a text: EACCES and EPERM both give the one on access
// rights. On Linux ENOTSUP has the value of EOPNOTSUPP, so a case of its own would be a duplicate
// and not compile.
std::optional<UiText> wording(int error) {
    switch (error) {
    case ENOENT:
        return BRELK_TR("brelk::TransferReason", "Файл не найден");
    case ENOSPC:
        return BRELK_TR("brelk::TransferReason", "Нет места на диске");
    case EDQUOT:
        return BRELK_TR("brelk::TransferReason", "Превышена дисковая квота");
    case EROFS:
        return BRELK_TR("brelk::TransferReason", "Диск защищён от записи");
    case EACCES:
    case EPERM:
        return BRELK_TR("brelk::TransferReason", "Нет прав доступа");
    case ENAMETOOLONG:
        return BRELK_TR("brelk::TransferReason", "Слишком длинное имя");
    case ENOTDIR:
        return BRELK_TR("brelk::TransferReason", "Часть пути не является папкой");
    case EISDIR:
        return BRELK_TR("brelk::TransferReason", "Это папка");
    case ELOOP:
        return BRELK_TR("brelk::TransferReason", "Слишком много символических ссылок");
    case EIO:
        return BRELK_TR("brelk::TransferReason",
                        "Ошибка чтения или записи на диске (диск мог быть извлечён)");
    case EBUSY:
    case ETXTBSY:
        return BRELK_TR("brelk::TransferReason", "Файл занят");
    case EMFILE:
    case ENFILE:
        return BRELK_TR("brelk::TransferReason", "Открыто слишком много файлов");
    case EFBIG:
        return BRELK_TR("brelk::TransferReason", "Файл слишком велик для этого диска");
    case EEXIST:
        return BRELK_TR("brelk::TransferReason", "Файл с таким именем уже существует");
    case EINVAL:
        return BRELK_TR("brelk::TransferReason", "Диск не принимает такое имя или такое действие");
    case ENOSYS:
    case EOPNOTSUPP:
        return BRELK_TR("brelk::TransferReason", "Диск не поддерживает это действие");
    // A move on the calling thread answers EXDEV with a copy, but renameInto fails with it for a
    // file mounted over its own name.
    case EXDEV:
        return BRELK_TR("brelk::TransferReason", "Файл на другом диске");
    case ENODEV:
    case ENXIO:
    case ENOTCONN:
    case ESTALE:
        return BRELK_TR("brelk::TransferReason", "Диск недоступен (мог быть извлечён)");
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ECONNRESET:
        return BRELK_TR("brelk::TransferReason", "Сетевой диск не отвечает");
    case ENOMEM:
        return BRELK_TR("brelk::TransferReason", "Недостаточно памяти");
    case EILSEQ:
        return BRELK_TR("brelk::TransferReason", "Имя содержит знаки, недопустимые на этом диске");
    // The header's constant, so a cancel that comes as an errno value reads the same as one worded
    // directly.
    case ECANCELED:
        return kReasonCancelled;
    // Empty rather than a general text: the caller still has the number and puts it in the
    // message.
    default:
        return std::nullopt;
    }
}

} // namespace

std::string reasonForError(int error) {
    if (const std::optional<UiText> text = wording(error)) {
        return uiText(*text);
    }
    // With 9, for instance, which has no case above, the argument for %1 is "9".
    return uiText(BRELK_TR("brelk::TransferReason", "Системная ошибка № %1"),
                  {std::to_string(error)});
}

} // namespace brelk
