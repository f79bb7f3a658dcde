// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/sort_summary_text.h"

#include "platform/desktop/ui_text_translated.h"
#include "text/failure_text.h"
#include "text/search_report_text.h"

namespace brelk {

namespace {

// Russian's three forms after a number ("1 файл", "2 файла", "5 файлов") are the plural forms of
// translations/brelk_ru.ts, which uiText takes when no other translation has the text.
std::string copiedText(int n) {
    // The count goes to uiText as its own argument, not set into the text here, because it both
    // picks the plural form and fills %n.
    return uiText(BRELK_TR_N("brelk::SortRun", "Скопировано %n файлов"), n);
}

std::string movedText(int n) {
    return uiText(BRELK_TR_N("brelk::SortRun", "Перемещено %n файлов"), n);
}

// "у 1 файла", "у 21 файла", "у 5 файлов": after "у" Russian has two forms.
std::string undatedText(int n) {
    return uiText(
        BRELK_TR_N("brelk::SortRun", "Дата съёмки не найдена у %n файлов: взята дата изменения"),
        n);
}

std::string unreadableText(int n) {
    return uiText(BRELK_TR_N("brelk::SortRun",
                             "Дату съёмки не удалось прочитать у %n файлов: взята дата изменения"),
                  n);
}

// Why the sort stopped before its last row, when no one asked it to.
std::string stopText(const SortSummary& summary) {
    // Tested first because this wording is fixed and needs no stopFailure. For any other reason
    // the caller must make sure stopFailure is set: the code below dereferences it when there is
    // no errno value to word.
    if (summary.stop == StopReason::Journal) {
        return uiText(BRELK_TR("brelk::SortRun",
                               "Сортировка остановлена: не удаётся записать журнал сортировок"));
    }
    // A nonzero errno is worded alone by errorText; zero means there is no system error to name,
    // so failureText words the whole failure instead.
    const int error = summary.stopFailure ? summary.stopFailure->error : 0;
    return uiText(BRELK_TR("brelk::SortRun", "Сортировка остановлена: %1"),
                  {error != 0 ? errorText(error) : failureText(*summary.stopFailure)});
}

} // namespace

// Builds the status line as separate clauses in a fixed order, which sortSummaryText() keeps when
// it joins them. A count of zero or an empty list adds no clause, except for the copied or moved
// one, so the result normally starts with what was transferred.
std::vector<std::string> sortSummaryParts(const SortSummary& summary) {
    std::vector<std::string> parts;
    const auto add = [&parts](std::string part) { parts.push_back(std::move(part)); };
    // A sort that transferred nothing says so in the mode it was in.
    const bool none = summary.copied == 0 && summary.moved == 0;
    // The counts decide first and the mode matters only when both are zero. Copied 3 and moved 2
    // give both clauses; copied 0 and moved 2 give only the moved one, even in Copy mode; 0 and 0
    // in Copy mode give the copied clause with a zero.
    if (summary.copied > 0 || (none && summary.mode == TransferMode::Copy)) {
        add(copiedText(summary.copied));
    }
    if (summary.moved > 0 || (none && summary.mode == TransferMode::Move)) {
        add(movedText(summary.moved));
    }
    if (summary.identical > 0) {
        add(uiText(BRELK_TR_N("brelk::SortRun", "Пропущено одинаковых: %n"), summary.identical));
    }
    if (!summary.skipped.empty()) {
        // uiText takes its count as an int, hence the cast from the list's size.
        add(uiText(BRELK_TR_N("brelk::SortRun", "Пропущено, уже в архиве: %n"),
                   static_cast<int>(summary.skipped.size())));
    }
    if (summary.clutter > 0) {
        add(uiText(BRELK_TR_N("brelk::SortRun", "Пропущено служебных: %n"), summary.clutter));
    }
    if (!summary.failures.empty()) {
        add(uiText(BRELK_TR_N("brelk::SortRun", "Не обработано: %n"),
                   static_cast<int>(summary.failures.size())));
    }
    if (summary.notDone > 0) {
        add(uiText(BRELK_TR_N("brelk::SortRun", "Не сделано: %n"), summary.notDone));
    }
    // A Fatal stop is worded only when its failure was recorded, since stopText() dereferences
    // stopFailure. Other stop reasons add no clause here.
    if (summary.stop == StopReason::Journal ||
        (summary.stop == StopReason::Fatal && summary.stopFailure)) {
        add(stopText(summary));
    }
    if (summary.undated > 0) {
        add(undatedText(summary.undated));
    }
    if (summary.unreadable > 0) {
        add(unreadableText(summary.unreadable));
    }
    if (summary.namedDate > 0) {
        add(uiText(BRELK_TR_N("brelk::SortRun", "Дата из имени файла: %n"), summary.namedDate));
    }
    if (summary.exifDate > 0) {
        add(uiText(BRELK_TR_N("brelk::SortRun", "Дата из EXIF: %n"), summary.exifDate));
    }
    if (summary.xmpDate > 0) {
        add(uiText(BRELK_TR_N("brelk::SortRun", "Дата из XMP: %n"), summary.xmpDate));
    }
    if (summary.videoDate > 0) {
        add(uiText(BRELK_TR_N("brelk::SortRun", "Дата из видео: %n"), summary.videoDate));
    }
    return parts;
}

// Joins the parts with "; " on one line, without a line end: parts A, B and C become "A; B; C".
std::string sortSummaryText(const SortSummary& summary) {
    std::string text;
    for (const std::string& part : sortSummaryParts(summary)) {
        // The text is still empty only before the first part, so no separator leads the line.
        text += (text.empty() ? "" : "; ") + part;
    }
    return text;
}

// Most kinds are one fixed sentence and return straight from the switch. MetadataNotKept breaks
// out of it instead, because its sentence is put together below from what was lost.
std::string noteText(const FileNote& note) {
    switch (note.kind) {
    case NoteKind::NoDateTaken:
        return uiText(BRELK_TR("brelk::SortRun", "Дата съёмки не найдена: взята дата изменения"));
    case NoteKind::DateUnreadable:
        return uiText(
            BRELK_TR("brelk::SortRun", "Дату съёмки не удалось прочитать: взята дата изменения"));
    case NoteKind::CompanionNameTaken:
        return uiText(BRELK_TR("brelk::SortRun",
                               "Имя по снимку у спутника уже занято: дано своё свободное имя"));
    case NoteKind::MetadataNotKept:
        break;
    }
    // note.lost.parts is a set of bit flags, so several may be set at once and each is tested on
    // its own. Owner together with Times gives "владелец, время изменения", in the order of the
    // tests below.
    std::string parts;
    const auto add = [&parts](const std::string& part) {
        parts.append(parts.empty() ? "" : ", ").append(part);
    };
    if ((note.lost.parts & MetadataLoss::Owner) != 0) {
        add(uiText(BRELK_TR("brelk::SortRun", "владелец")));
    }
    if ((note.lost.parts & MetadataLoss::Permissions) != 0) {
        add(uiText(BRELK_TR("brelk::SortRun", "права доступа")));
    }
    if ((note.lost.parts & MetadataLoss::Times) != 0) {
        add(uiText(BRELK_TR("brelk::SortRun", "время изменения")));
    }
    if ((note.lost.parts & MetadataLoss::Attributes) != 0) {
        add(uiText(BRELK_TR("brelk::SortRun", "расширенные атрибуты")));
    }
    // The reason in brackets appears only when an errno value was kept; with zero the sentence
    // ends after the list, rather than wording an error that isn't there.
    return note.lost.error != 0
               ? uiText(BRELK_TR("brelk::SortRun", "Не сохранены свойства файла: %1 (%2)"),
                        {parts, errorText(note.lost.error)})
               : uiText(BRELK_TR("brelk::SortRun", "Не сохранены свойства файла: %1"), {parts});
}

// Puts the sections in a fixed order: status line, failures, unread folders, notes, then files
// already in the archive. Each entry starts with a newline and ends with one, which leaves a blank
// line between entries, and its explanation is indented by four spaces under the path.
std::string sortReportText(const SortSummary& summary, const std::vector<Failure>& unreadFolders) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) of a literal put first.
    std::string text = sortSummaryText(summary);
    text.append("\n");
    // Both lists must be empty: a folder the search couldn't read counts as an error here even
    // when every listed file was sorted.
    if (summary.failures.empty() && unreadFolders.empty()) {
        text.append("\n").append(uiText(BRELK_TR("brelk::SortRun", "Ошибок нет"))).append("\n");
    }
    // Paths are appended as they are, never passed through uiText, so their bytes reach the report
    // unchanged.
    for (const FailedFile& failed : summary.failures) {
        text.append("\n").append(failed.source).append("\n    ");
        text.append(failureText(failed.failure)).append("\n");
    }
    // Needs no check of its own: unreadFoldersText() brings its heading and leading newline with
    // it, and returns an empty string when there are no folders.
    text.append(unreadFoldersText(unreadFolders));
    // Notes, not failures: each file was sorted, and "Ошибок нет" stays true above them.
    if (!summary.notes.empty()) {
        text.append("\n").append(uiText(BRELK_TR("brelk::SortRun", "Примечания:"))).append("\n");
    }
    // The heading above is conditional but the loop needn't be, as it does nothing for an empty
    // list.
    for (const FileNote& note : summary.notes) {
        text.append("\n").append(note.source).append("\n    ").append(noteText(note));
        text.append("\n");
    }
    // Left where they were, their content in the destination already.
    if (!summary.skipped.empty()) {
        text.append("\n")
            .append(uiText(BRELK_TR("brelk::SortRun", "Уже в архиве, оставлены на месте:")))
            .append("\n");
    }
    // The status line gives only the number of these files; here each is named with its twin, the
    // path filled in for %1.
    for (const SkippedFile& skipped : summary.skipped) {
        text.append("\n").append(skipped.source).append("\n    ");
        text.append(uiText(BRELK_TR("brelk::SortRun", "уже в архиве: %1"), {skipped.twin}));
        text.append("\n");
    }
    return text;
}

} // namespace brelk
