// SPDX-License-Identifier: GPL-3.0-or-later
// Every failure as the user reads it: the one place failures are worded must give each kind,
// step and errno the text it has always had.
#include "text/failure_text.h"

#include <QTest>

#include <cerrno>

using namespace brelk;

// Checks the sentence that failureText() gives for a Failure, in two ways. wording() runs once for
// each row that wording_data() adds and compares the whole text, so a changed letter or full stop
// fails the row. everyKindHasWords() walks the kinds by number and asks only that none comes out
// empty or as a bare "№ 0". No translator is installed here, so the expected texts are the source
// strings themselves. The macro lets QTest keep a Failure in a data column.
Q_DECLARE_METATYPE(brelk::Failure)

class TestFailureText : public QObject {
    Q_OBJECT

private slots:
    void wording_data();
    void wording();
    void everyKindHasWords();
};

void TestFailureText::wording_data() {
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("text");
    // The texts are UTF-8 literals and are decoded as such; the name is what QTest prints when the
    // row fails.
    const auto row = [](const char* name, Failure failure, const char* text) {
        QTest::newRow(name) << failure << QString::fromUtf8(text);
    };
    row("cancelled", failureOf(FailureKind::Cancelled), "Отменено пользователем");
    // ECANCELED has to read exactly as the Cancelled kind does, so a stop reported either way
    // looks the same to the user.
    row("cancelled by errno", failureFromError(ECANCELED), "Отменено пользователем");
    row("not a file", failureOf(FailureKind::NotRegularFile), "Это не обычный файл");
    row("changed while copied", failureOf(FailureKind::SourceChanged),
        "Файл изменился во время копирования");
    row("too large for FAT32", failureOf(FailureKind::TooLargeForDisk),
        "Файл больше 4 ГБ, а диск назначения (FAT32) не может хранить такие файлы");
    // With an errno the general words for EFBIG are used; the FAT32 sentence of the row above
    // belongs to the same trouble found without one.
    row("too large by errno", failureFromError(EFBIG), "Файл слишком велик для этого диска");
    row("no space", failureFromError(ENOSPC), "Нет места на диске");
    row("quota", failureFromError(EDQUOT), "Превышена дисковая квота");
    row("read-only", failureFromError(EROFS), "Диск защищён от записи");
    row("not found", failureFromError(ENOENT), "Файл не найден");
    // An errno outside the table is shown by its number, so the user still has something to
    // report.
    row("unknown errno", failureFromError(12345), "Системная ошибка № 12345");
    row("no file", failureOf(FailureKind::NoFileGiven), "Не указан файл");
    row("no folder", failureOf(FailureKind::NoFolderGiven), "Не указана папка");
    row("nothing came back", failureOf(FailureKind::NotTransferred), "Файл не перенесён");
    row("no file manager", failureOf(FailureKind::NoFileManager, "/home/ann/Sort/"),
        "Не удалось открыть папку «/home/ann/Sort/»: нет программы для папок");
    row("no free name", failureOf(FailureKind::NoFreeName), "Не удалось подобрать свободное имя");
    row("destination missing", failureFromError(ENOENT, "/dst", FailureStep::OpeningDestination),
        "Папка назначения не найдена");
    row("destination removed", failureFromError(ENOENT, "/b/2026/05", FailureStep::PlacingInFolder),
        "Папка назначения «/b/2026/05» была удалена");
    row("destination a file", failureFromError(ENOTDIR, "/dst", FailureStep::OpeningDestination),
        "Место назначения не является папкой");
    // Only a missing folder and a non-folder have words of their own at this step; EACCES falls
    // through to the plain errno text.
    row("destination other errno",
        failureFromError(EACCES, "/dst", FailureStep::OpeningDestination), "Нет прав доступа");
    row("destination read-only before the sort",
        failureFromError(EROFS, "/media/card", FailureStep::CheckingDestination),
        "В папку «/media/card» нельзя записать: Диск защищён от записи. Сортировка не начата.");
    // No errno here, so the kind words the failure. The next row has ENOSPC at the same step and
    // gets the "could not create" sentence with the cause after the colon.
    row("level a file", failureOf(FailureKind::NotAFolder, "/b/2026", FailureStep::MakingFolder),
        "«/b/2026» существует, но это не папка");
    row("level not made", failureFromError(ENOSPC, "/b/2026", FailureStep::MakingFolder),
        "Не удалось создать папку «/b/2026»: Нет места на диске");
    row("level a link", failureOf(FailureKind::LinkBelowBase, "/b/2026", FailureStep::MakingFolder),
        "«/b/2026» — символическая ссылка; папки назначения не открываются по ссылкам, чтобы "
        "файлы не ушли в чужую папку");
    row("level ..", failureOf(FailureKind::InvalidFolderName, "/b/..", FailureStep::MakingFolder),
        "Недопустимое имя папки «/b/..»");
    // At this step the cause comes first and the name tried is added in brackets.
    row("safe name refused", failureFromError(EINVAL, "a_b.txt", FailureStep::SafeName),
        "Диск не принимает такое имя или такое действие (имя «a_b.txt»)");
    row("report not saved", failureFromError(EACCES, "/r.txt", FailureStep::SavingText),
        "Не удалось сохранить файл «/r.txt»: Нет прав доступа");
    row("temporary swapped", failureOf(FailureKind::TemporarySwapped, "/d/.brelk-x.part"),
        "Временный файл «/d/.brelk-x.part» был подменён или удалён другой программой; файл не "
        "помещён в папку");
    row("copy not durable", notDurable(EIO),
        "Копия не сохранена на диске надёжно: Ошибка чтения или записи на диске (диск мог быть "
        "извлечён)");
    row("link not durable", notDurable(EIO, "/d/l", FailureStep::SyncingLink),
        "Ссылка «/d/l» не сохранена на диске надёжно: Ошибка чтения или записи на диске (диск "
        "мог быть извлечён)");
    row("already moved", failureOf(FailureKind::AlreadyMoved, "/d/a.jpg"),
        "Этот файл уже перемещён в «/d/a.jpg»");
    // EROFS has no wording of its own for this step, so the errno text follows the colon with its
    // capital letter.
    row("source kept: read-only", failureFromError(EROFS, "/d/a.jpg", FailureStep::RemovingSource),
        "Файл скопирован в «/d/a.jpg», но исходный файл не удалён: Диск защищён от записи");
    row("source kept: replaced",
        failureOf(FailureKind::SourceReplaced, "/d/a.jpg", FailureStep::RemovingSource),
        "Файл скопирован в «/d/a.jpg», но исходный файл не удалён: на его месте теперь другой "
        "файл");
    // The same kind as in "changed while copied", but at this step it becomes the second half of a
    // sentence, in small letters and about a change after the copy.
    row("source kept: changed",
        failureOf(FailureKind::SourceChanged, "/d/a.jpg", FailureStep::RemovingSource),
        "Файл скопирован в «/d/a.jpg», но исходный файл не удалён: он изменился после "
        "копирования");
    row("source kept: copy replaced",
        failureOf(FailureKind::CopyReplaced, "/d/a.jpg", FailureStep::RemovingSource),
        "Файл скопирован в «/d/a.jpg», но исходный файл не удалён: копию подменили или удалили");
    // Three layers in one text: the sentence of the step, the small-letter form of "not durable",
    // then the words for EIO.
    row("source kept: names not durable", notDurable(EIO, "/d/a.jpg", FailureStep::RemovingSource),
        "Файл скопирован в «/d/a.jpg», но исходный файл не удалён: копия не сохранена на диске "
        "надёжно: Ошибка чтения или записи на диске (диск мог быть извлечён)");
    // Here the step's sentence takes the errno text directly, without the "not durable" words in
    // between.
    row("name not confirmed", notDurable(EIO, "/d/a.jpg", FailureStep::ConfirmingName),
        "Не подтверждено, что файл «/d/a.jpg» записан на диск (исходный файл на месте): Ошибка "
        "чтения или записи на диске (диск мог быть извлечён)");
    row("removals not confirmed", notDurable(EIO, "/card/DCIM", FailureStep::SyncingSources),
        "Не подтверждено, что перемещённые файлы удалены из «/card/DCIM» (копии на месте): "
        "Ошибка чтения или записи на диске (диск мог быть извлечён)");
    row("shown folder missing", failureOf(FailureKind::NotFound, "/m/x", FailureStep::ShownFolder),
        "Папка «/m/x» не найдена");
    row("shown folder twice",
        failureOf(FailureKind::SeveralFolders, "/m/x", FailureStep::ShownFolder),
        "Несколько папок показаны как «/m/x»");
    // The path field carries the date as it was typed, and the expected text is English, unlike
    // the other rows.
    row("invalid date", failureOf(FailureKind::InvalidDate, "31.04.2006"),
        "'31.04.2006' is not a valid date");
}

void TestFailureText::wording() {
    QFETCH(Failure, failure);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(failureText(failure)), text);
}

// A kind added without its words would fall back to "system error 0".
void TestFailureText::everyKindHasWords() {
    // Other must stay the last kind: one added after it would not be reached by this loop.
    for (int kind = 0; kind <= static_cast<int>(FailureKind::Other); ++kind) {
        Failure failure = failureOf(static_cast<FailureKind>(kind), "/p");
        // Without a step these kinds take their words, or part of them, from the errno. Left at 0
        // they would read "№ 0" and fail the check below though nothing is wrong with them.
        if (failure.kind == FailureKind::NoSpace || failure.kind == FailureKind::NoPermission ||
            failure.kind == FailureKind::NameRefused || failure.kind == FailureKind::Other ||
            failure.kind == FailureKind::NotFound || failure.kind == FailureKind::NotDurable) {
            failure.error = EIO; // worded by their errno
        }
        const std::string text = failureText(failure);
        // NoSuchSort also prints "№", but followed by the path, here "№ /p", so it does not match.
        QVERIFY2(text.find("№ 0") == std::string::npos && !text.empty(),
                 failure.describe().c_str());
    }
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestFailureText)
#include "test_failure_text.moc"
