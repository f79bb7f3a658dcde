// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/failure_text.h"

#include "core/date_text.h"
#include "platform/desktop/ui_text_translated.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace brelk {

namespace {

// Turns a Failure into the sentence shown to the user. failureText() looks at the step first: some
// steps have a whole sentence into which the cause is put, the rest leave the wording to
// kindText(). That one answers by kind and returns nothing where the errno says it better, and
// errorText() then words the errno, by number if the table lacks it. The order matters, since a
// kind with its own words would otherwise hide what was being done when it failed. The text below
// is shared by the Cancelled kind and ECANCELED.
constexpr UiText kCancelled = BRELK_TR("brelk::TransferReason", "Отменено пользователем");

// Empty for a value without words here, 0 included, which lets errorText() fall back to the
// number. The texts have no final full stop, because callers put them after a colon or in the
// middle of a sentence.
std::optional<UiText> errorWording(int error) {
    switch (error) {
    case ENOENT:
        return BRELK_TR("brelk::TransferReason", "Файл не найден");
    case ENOSPC:
        return BRELK_TR("brelk::TransferReason", "Нет места на диске");
    case EDQUOT:
        return BRELK_TR("brelk::TransferReason", "Превышена дисковая квота");
    case EROFS:
        return BRELK_TR("brelk::TransferReason", "Диск защищён от записи");
    // EPERM and EACCES differ for a program, but the user reads the same thing for both.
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
        // A stick pulled out in the middle of a copy commonly shows up as EIO, hence the hint in
        // brackets.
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
    // On Linux ENOTSUP has the same value as EOPNOTSUPP, so a case for it as well would not
    // compile.
    case EOPNOTSUPP:
        return BRELK_TR("brelk::TransferReason", "Диск не поддерживает это действие");
    case EXDEV:
        return BRELK_TR("brelk::TransferReason", "Файл на другом диске");
    // These mean that the device or mount behind the path has gone, unlike EIO, where it may still
    // be there and one read or write failed.
    case ENODEV:
    case ENXIO:
    case ENOTCONN:
    case ESTALE:
        return BRELK_TR("brelk::TransferReason", "Диск недоступен (мог быть извлечён)");
    // Errors of the network under a mounted share, which is why the text speaks of a network disk
    // and not of a file.
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ECONNRESET:
        return BRELK_TR("brelk::TransferReason", "Сетевой диск не отвечает");
    case ENOMEM:
        return BRELK_TR("brelk::TransferReason", "Недостаточно памяти");
    case EILSEQ:
        return BRELK_TR("brelk::TransferReason", "Имя содержит знаки, недопустимые на этом диске");
    case ECANCELED:
        return kCancelled;
    default:
        return std::nullopt;
    }
}

// Failures that say more than their errno value, or have none.
std::optional<std::string> kindText(const Failure& f) {
    // An empty result means "use the errno", so a kind may return it only when f.error is set;
    // otherwise the user would read "№ 0".
    switch (f.kind) {
    case FailureKind::Cancelled:
        return uiText(kCancelled);
    case FailureKind::SourceChanged:
        // When the source is being removed, this text follows "but the source file was not
        // deleted: ", so it is a clause in small letters. At other steps it stands alone as a
        // sentence.
        return f.step == FailureStep::RemovingSource
                   ? uiText(BRELK_TR("brelk::Transfer", "он изменился после копирования"))
                   : uiText(
                         BRELK_TR("brelk::TransferReason", "Файл изменился во время копирования"));
    case FailureKind::SourceReplaced:
        return uiText(BRELK_TR("brelk::Transfer", "на его месте теперь другой файл"));
    case FailureKind::TemporarySwapped:
        return uiText(BRELK_TR("brelk::Transfer", "Временный файл «%1» был подменён или удалён "
                                                  "другой программой; файл не помещён в папку"),
                      {f.path});
    case FailureKind::CopyReplaced:
        return uiText(BRELK_TR("brelk::Transfer", "копию подменили или удалили"));
    case FailureKind::NotDurable:
        // A link is named by its path, since the general wording below speaks of a copy and gives
        // no path.
        if (f.step == FailureStep::SyncingLink) {
            return uiText(
                BRELK_TR("brelk::Transfer", "Ссылка «%1» не сохранена на диске надёжно: %2"),
                {f.path, errorText(f.error)});
        }
        // The two texts differ only in their first letter: the small one continues the sentence
        // that failureText() begins for RemovingSource.
        return f.step == FailureStep::RemovingSource
                   ? uiText(BRELK_TR("brelk::Transfer", "копия не сохранена на диске надёжно: %1"),
                            {errorText(f.error)})
                   : uiText(BRELK_TR("brelk::Transfer", "Копия не сохранена на диске надёжно: %1"),
                            {errorText(f.error)});
    case FailureKind::TooLargeForDisk:
        // The FAT32 sentence fits only a limit found without a system call failing. With EFBIG the
        // errno text is used, which names no file system and no size.
        if (f.error != 0) {
            return std::nullopt;
        }
        return uiText(
            BRELK_TR("brelk::TransferReason",
                     "Файл больше 4 ГБ, а диск назначения (FAT32) не может хранить такие файлы"));
    case FailureKind::NotRegularFile:
        if (f.error != 0) {
            return std::nullopt;
        }
        return uiText(BRELK_TR("brelk::TransferReason", "Это не обычный файл"));
    case FailureKind::NotAFolder:
        // Tested before the errno, so that ENOTDIR from opening the destination reads as "the
        // destination is not a folder" and not as "part of the path is not a folder".
        if (f.step == FailureStep::OpeningDestination) {
            return uiText(BRELK_TR("brelk::Transfer", "Место назначения не является папкой"));
        }
        if (f.error != 0) {
            return std::nullopt;
        }
        return uiText(BRELK_TR("brelk::Folders", "«%1» существует, но это не папка"), {f.path});
    case FailureKind::NotFound:
        // ENOENT alone would read "file not found". At these three steps it is a folder that is
        // missing, so each has its own sentence; at other steps the errno text is right.
        if (f.step == FailureStep::OpeningDestination) {
            return uiText(BRELK_TR("brelk::Transfer", "Папка назначения не найдена"));
        }
        if (f.step == FailureStep::ShownFolder) {
            return uiText(BRELK_TR("brelk::Folders", "Папка «%1» не найдена"), {f.path});
        }
        if (f.step == FailureStep::PlacingInFolder) {
            return uiText(BRELK_TR("brelk::Transfer", "Папка назначения «%1» была удалена"),
                          {f.path});
        }
        return std::nullopt;
    case FailureKind::LinkBelowBase:
        return uiText(BRELK_TR("brelk::Folders", "«%1» — символическая ссылка; папки назначения не "
                                                 "открываются по ссылкам, чтобы файлы не ушли в "
                                                 "чужую папку"),
                      {f.path});
    case FailureKind::NoFreeName:
        return uiText(BRELK_TR("brelk::Transfer", "Не удалось подобрать свободное имя"));
    case FailureKind::AlreadyMoved:
        return uiText(BRELK_TR("brelk::Transfer", "Этот файл уже перемещён в «%1»"), {f.path});
    case FailureKind::InvalidFolderName:
        return uiText(BRELK_TR("brelk::Folders", "Недопустимое имя папки «%1»"), {f.path});
    case FailureKind::InvalidDate:
        // For this kind f.path holds the text of the date, not a path.
        return invalidDateMessage(f.path);
    case FailureKind::NoFileGiven:
        return uiText(BRELK_TR("brelk::Transfer", "Не указан файл"));
    case FailureKind::NoFolderGiven:
        return uiText(BRELK_TR("brelk::Folders", "Не указана папка"));
    case FailureKind::SeveralFolders:
        return uiText(BRELK_TR("brelk::Folders", "Несколько папок показаны как «%1»"), {f.path});
    case FailureKind::NotTransferred:
        return uiText(BRELK_TR("brelk::Transfer", "Файл не перенесён"));
    case FailureKind::NoFileManager:
        return uiText(
            BRELK_TR("brelk::Folders", "Не удалось открыть папку «%1»: нет программы для папок"),
            {f.path});
    case FailureKind::NameTaken:
        return uiText(BRELK_TR("brelk::Undo", "Имя «%1» уже занято другим файлом"), {f.path});
    case FailureKind::ChangedSinceSort:
        return uiText(BRELK_TR("brelk::Undo", "Файл «%1» изменён, заменён или удалён после "
                                              "сортировки: он оставлен как есть"),
                      {f.path});
    case FailureKind::NothingToUndo:
        return uiText(
            BRELK_TR("brelk::Undo", "Отменять нечего: нет сортировки, которую можно отменить"));
    case FailureKind::JournalUnwritable:
        // Without an errno the shorter sentence is used; putting errorText(0) after the colon
        // would show "system error № 0" as the cause.
        if (f.error != 0) {
            return uiText(BRELK_TR("brelk::Undo", "Не удаётся записать журнал сортировок «%1»: %2"),
                          {f.path, errorText(f.error)});
        }
        return uiText(BRELK_TR("brelk::Undo", "Не удаётся записать журнал сортировок «%1»"),
                      {f.path});
    case FailureKind::JournalBusy:
        return uiText(BRELK_TR("brelk::Undo", "Журнал сортировок «%1» занят другой программой"),
                      {f.path});
    case FailureKind::JournalDamaged:
        return uiText(
            BRELK_TR("brelk::Undo", "Журнал сортировок «%1» повреждён или не является журналом"),
            {f.path});
    case FailureKind::JournalNewer:
        return uiText(BRELK_TR("brelk::Undo", "Журнал сортировок «%1» записан более новой "
                                              "версией Brelk"),
                      {f.path});
    case FailureKind::NoSuchSort:
        // Here f.path holds the number of the sort, as text.
        return uiText(BRELK_TR("brelk::Undo", "В журнале нет сортировки № %1"), {f.path});
    case FailureKind::UndoRunning:
        return uiText(BRELK_TR("brelk::Undo", "Эта сортировка уже отменяется другой программой"));
    case FailureKind::OriginalGone:
        return uiText(BRELK_TR("brelk::Undo", "«%1»: оригинал удалён — копия оставлена"), {f.path});
    case FailureKind::FolderReplaced:
        return uiText(BRELK_TR("brelk::Undo", "Папка «%1» заменена ссылкой, файлом или другой "
                                              "папкой после сортировки: файл оставлен как есть"),
                      {f.path});
    case FailureKind::FolderRenamed:
        return uiText(BRELK_TR("brelk::Transfer", "Папка назначения была переименована в «%1»"),
                      {f.path});
    case FailureKind::DiskNotPresent:
        return uiText(BRELK_TR("brelk::Undo", "Диска с папкой «%1» нет на месте: вставьте его и "
                                              "запустите отмену снова"),
                      {f.path});
    case FailureKind::LaterSortFirst:
        return uiText(BRELK_TR("brelk::Undo", "«%1» перемещён более поздней сортировкой: сначала "
                                              "отмените её"),
                      {f.path});
    case FailureKind::PossibleCopy:
        return uiText(BRELK_TR("brelk::Undo", "«%1» — возможно, копия, названная перед сбоем "
                                              "сортировки, а возможно, такой же файл, что был "
                                              "там раньше: он оставлен, удалите его сами, если "
                                              "он не нужен"),
                      {f.path});
    // Listed by name instead of under a default label, so that a compiler with -Wswitch can point
    // out a new kind that has no case.
    case FailureKind::NoSpace:
    case FailureKind::NoPermission:
    case FailureKind::NameRefused:
    case FailureKind::Other:
        return std::nullopt;
    }
    // Reached only by a value that no case matches; without it the function would run off its end,
    // which is undefined.
    return std::nullopt;
}

} // namespace

// Never empty-handed: 28 becomes the words for ENOSPC on Linux, while 12345, which has no case,
// becomes "Системная ошибка № 12345".
std::string errorText(int error) {
    if (const std::optional<UiText> text = errorWording(error)) {
        return uiText(*text);
    }
    return uiText(BRELK_TR("brelk::TransferReason", "Системная ошибка № %1"),
                  {std::to_string(error)});
}

// Steps that return here print the errno through errorText() and mostly ignore the kind, so a
// failure given such a step needs its errno and path set. MakingFolder and RemovingSource are the
// ones that can also use the kind's words.
std::string failureText(const Failure& f) {
    switch (f.step) {
    case FailureStep::CurrentFolder:
        // The system's own words: the folder is gone, or above one the user may not read.
        return uiText(BRELK_TR("brelk::Folders", "Текущая папка недоступна: %1"),
                      {std::strerror(f.error)});
    case FailureStep::MakingFolder:
        // With an errno the system refused to make the folder, and the cause is added. For
        // example, ENOSPC on "/b/2026" gives "Не удалось создать папку «/b/2026»: Нет места на
        // диске". Without one the folder was turned down for its kind, such as a link or a bad
        // name, and kindText() explains it.
        if (f.error != 0) {
            return uiText(BRELK_TR("brelk::Folders", "Не удалось создать папку «%1»: %2"),
                          {f.path, errorText(f.error)});
        }
        break;
    // The copy is in place and only the removal failed, so the text names the copy first.
    // kindText() sees the same step and picks its small-letter forms by it.
    case FailureStep::RemovingSource: {
        // The cause in the small letters of a sentence's second half where it has its own.
        const std::optional<std::string> cause = kindText(f);
        // The cause is joined on after the colon: CopyReplaced brings its own clause, while EROFS
        // has none in kindText() and gets the errno text.
        return uiText(BRELK_TR("brelk::Transfer",
                               "Файл скопирован в «%1», но исходный файл не удалён: "),
                      {f.path}) +
               (cause ? *cause : errorText(f.error));
    }
    // Does not go through kindText(): its "copy not saved reliably" would repeat what this
    // sentence already says, so only the errno is added.
    case FailureStep::ConfirmingName:
        return uiText(BRELK_TR("brelk::Transfer",
                               "Не подтверждено, что файл «%1» записан на диск (исходный файл на "
                               "месте): %2"),
                      {f.path, errorText(f.error)});
    // f.path is the folder the files were moved out of, not one file; the text adds that the
    // copies are in place, so the user knows nothing is lost.
    case FailureStep::SyncingSources:
        return uiText(BRELK_TR("brelk::Transfer",
                               "Не подтверждено, что перемещённые файлы удалены из «%1» (копии "
                               "на месте): %2"),
                      {f.path, errorText(f.error)});
    case FailureStep::CheckingDestination:
        return uiText(
            BRELK_TR("brelk::Folders", "В папку «%1» нельзя записать: %2. Сортировка не начата."),
            {f.path, errorText(f.error)});
    // The name goes last because the cause is a full sentence by itself: EINVAL with "a_b.txt"
    // gives the errno text followed by " (имя «a_b.txt»)".
    case FailureStep::SafeName:
        return errorText(f.error) + uiText(BRELK_TR("brelk::Transfer", " (имя «%1»)"), {f.path});
    case FailureStep::SavingText:
        return uiText(BRELK_TR("brelk::Folders", "Не удалось сохранить файл «%1»: %2"),
                      {f.path, errorText(f.error)});
    case FailureStep::ReadingFolder:
        return uiText(
            BRELK_TR("brelk::Folders", "Папка «%1» не прочитана, её файлов нет в списке: %2"),
            {f.path, errorText(f.error)});
    // These steps have no sentence of their own. Apart from None, they matter inside kindText(),
    // for particular kinds only; with another kind the failure reads as if no step were given.
    case FailureStep::None:
    case FailureStep::OpeningDestination:
    case FailureStep::SyncingLink:
    case FailureStep::ShownFolder:
    case FailureStep::PlacingInFolder:
        break;
    }
    // The kind goes before the errno, because it may know more: a destination that is missing at
    // PlacingInFolder was removed during the sort, which ENOENT alone cannot tell.
    if (std::optional<std::string> text = kindText(f)) {
        // *text is not the name of a local variable, so without std::move the string would be
        // copied.
        return std::move(*text);
    }
    // Last resort, for the kinds that left the wording to their errno.
    return errorText(f.error);
}

} // namespace brelk
