// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_output.h"

#include "cli/cli_commands_run.h"
#include "cli/json_line.h"
#include "core/quoted_name.h"
#include "platform/desktop/locale_settings.h"
#include "platform/desktop/ui_text_translated.h"
#include "text/failure_text.h"
#include "text/journal_text.h"
#include "text/template_text.h"
#include "text/undo_summary_text.h"

#include <QDateTime>
#include <QLocale>

#include <cstdio>

namespace brelk {

namespace {

// Turns planned rows, journal entries and failures into the lines the commands print, and writes
// them. The text functions only build strings and leave the writing to the caller. Lines for
// people are translated and pass paths through quotedName, while the JSON functions hand on paths
// as they are and use fixed English words for outcomes, modes and states. writeOutRow() leaves its
// text in stdio's buffer and the other writers flush, with writeError() emptying standard output
// first so that the two streams keep their order.
void write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// Read by scripts, so it is not translated; people get transferModeText() instead.
const char* modeWord(TransferMode mode) {
    return mode == TransferMode::Move ? "move" : "copy";
}

// There is no default, so a compiler can warn when a new state has no word yet. A value outside
// the enumeration gives an empty string.
const char* stateWord(SortState state) {
    switch (state) {
    case SortState::Running:
        return "running";
    case SortState::Done:
        return "done";
    case SortState::Cancelled:
        return "cancelled";
    case SortState::Interrupted:
        return "interrupted";
    case SortState::Undone:
        return "undone";
    }
    return "";
}

// Local time in ISO form without an offset, such as 2006-10-24T18:30:00.
std::string isoTime(std::int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(Qt::ISODate).toStdString();
}

} // namespace

void writeOut(const std::string& text) {
    write(stdout, text);
}

// Meant for long runs of rows, where a flush for each would be slow. The rows are sure to be out
// only after flushOut() or one of the flushing writers.
void writeOutRow(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void flushOut() {
    std::fflush(stdout);
}

void writeError(const std::string& text) {
    // Rows still buffered come first, as they were written before.
    std::fflush(stdout);
    write(stderr, text);
}

void tellError(const std::string& text) {
    writeError("brelk: " + text + "\n");
}

std::string shownFailureText(const Failure& failure) {
    // Works on a copy, so only the shown text gets the quoted path and the caller's failure keeps
    // the real one.
    Failure shown = failure;
    shown.path = quotedName(failure.path);
    return failureText(shown);
}

std::string undoReportLines(const UndoSummary& summary) {
    std::string text = undoSummaryText(summary) + "\n";
    // Each file left as it was gets a block of its own: a blank line, its name, then the reason
    // indented by four spaces.
    for (const FailedFile& kept : summary.kept) {
        text += '\n';
        text += quotedName(kept.source);
        text += "\n    " + shownFailureText(kept.failure) + "\n";
    }
    return text;
}

std::string cliChoicesText(const SortChoices& choices) {
    std::string text;
    switch (choices.rule) {
    case SortRule::ModificationDate:
        text = uiText(BRELK_TR("brelk::Cli", "Дате изменения"));
        break;
    case SortRule::CreationDate:
        text = uiText(BRELK_TR("brelk::Cli", "Дате создания"));
        break;
    case SortRule::Extension:
        text = uiText(BRELK_TR("brelk::Cli", "Расширению"));
        break;
    case SortRule::DateTaken:
        text = uiText(BRELK_TR("brelk::Cli", "Дате съёмки"));
        break;
    }
    // Month and day are named whenever they are set, whatever the rule: the date taken with both
    // gives "Дате съёмки, Месяц, Число".
    if (choices.month) {
        text += ", " + uiText(BRELK_TR("brelk::Cli", "Месяц"));
    }
    if (choices.day) {
        text += ", " + uiText(BRELK_TR("brelk::Cli", "Число"));
    }
    // The templates' part is joined without a separator, so it has to bring its own.
    return text + templatesChoiceText(choices.folders, choices.names);
}

// One line of the preview for people, its line break included. The folder and the name are joined
// as they stand, so row.folder has to end with a slash or be empty.
std::string plannedText(const PlannedRow& row) {
    const std::string source = quotedName(row.source);
    switch (row.step) {
    case PlannedStep::Transfer:
        if (!row.companionOf.empty()) {
            // The file it accompanies is named without its folder: "/card/IMG_1.CR2" is cut after
            // the last slash to "IMG_1.CR2". Without a slash rfind gives npos, npos + 1 wraps to
            // 0, and the whole string is kept.
            return source + " -> " + quotedName(row.folder + row.name) + " (" +
                   uiText(BRELK_TR("brelk::Cli", "спутник %1"),
                          {quotedName(row.companionOf.substr(row.companionOf.rfind('/') + 1))}) +
                   ")\n";
        }
        return source + " -> " + quotedName(row.folder + row.name) + "\n";
    case PlannedStep::SkipIdentical:
        return source + " -> " + quotedName(row.folder + row.name) + " (" +
               uiText(BRELK_TR("brelk::Cli", "пропускается: такой же файл уже есть")) + ")\n";
    case PlannedStep::Stays:
        return source + " (" + uiText(BRELK_TR("brelk::Cli", "остаётся на месте")) + ")\n";
    case PlannedStep::SkipClutter:
        return source + " (" + uiText(BRELK_TR("brelk::Cli", "пропускается: служебный файл")) +
               ")\n";
    case PlannedStep::Fails:
        // A row with this step must carry a failure, as it is dereferenced here; plannedJson
        // relies on the same.
        return source + ": " + shownFailureText(*row.failure) + "\n";
    }
    return {};
}

std::string plannedJson(const PlannedRow& row, TransferMode mode) {
    JsonLine line;
    line.text("source", row.source);
    const bool fails = row.step == PlannedStep::Fails;
    // Only a failing row is given no destination; rows that stay or are skipped still report the
    // folder and name they carry.
    line.optionalText("destination",
                      fails ? std::nullopt : std::optional<std::string>(row.folder + row.name));
    // Holds for PlannedStep::Fails, which the chain below does not name. A new step would also be
    // reported as "fail" until it gets a branch.
    const char* outcome = "fail";
    if (row.step == PlannedStep::Transfer) {
        outcome = modeWord(mode);
    } else if (row.step == PlannedStep::SkipIdentical) {
        outcome = "identical";
    } else if (row.step == PlannedStep::Stays) {
        outcome = "stays";
    } else if (row.step == PlannedStep::SkipClutter) {
        outcome = "clutter";
    }
    line.text("outcome", outcome);
    // Uses failureText() and not shownFailureText(), so the path inside the reason is not quoted
    // as it is for people.
    line.optionalText("reason",
                      fails ? std::optional<std::string>(failureText(*row.failure)) : std::nullopt);
    line.text("date_source", dateSourceName(row.dateSource));
    // The key is left out when the row is no companion, so readers must not count on it.
    if (!row.companionOf.empty()) {
        line.text("companion_of", row.companionOf);
    }
    return line.line();
}

std::string sortedJson(const JournalFile& file, const std::optional<std::string>& reason,
                       DateSource dateSource, const std::optional<std::string>& warning) {
    const char* outcome = "not-done";
    switch (file.fate) {
    case FileFate::Done:
    case FileFate::Placed:
        // A move whose destination equals its source left the file in place and is told apart as
        // "stayed". A copy is "copied" without that test.
        outcome = file.mode == TransferMode::Move
                      ? (file.destination == file.source ? "stayed" : "moved")
                      : "copied";
        break;
    case FileFate::Identical:
        outcome = "identical";
        break;
    case FileFate::Failed:
        outcome = "failed";
        break;
    case FileFate::Intended:
    case FileFate::Naming:
        // Recorded before its row, never staged: failed if it has a reason, else not begun.
        outcome = reason ? "failed" : "not-done";
        break;
    }
    JsonLine line;
    line.text("source", file.source);
    line.optionalText("destination", file.destination.empty()
                                         ? std::nullopt
                                         : std::optional<std::string>(file.destination));
    line.text("outcome", outcome);
    // Passed on whatever the outcome is, so a reason can also stand beside an outcome other than
    // "failed".
    line.optionalText("reason", reason);
    line.text("date_source", dateSourceName(dateSource));
    line.optionalText("warning", warning);
    return line.line();
}

// Takes a bare path instead of a JournalFile. It writes the same keys in the same order as
// sortedJson(), so a reader can treat both kinds of line alike.
std::string failedJson(const std::string& source, const std::string& reason,
                       DateSource dateSource) {
    JsonLine line;
    line.text("source", source);
    line.optionalText("destination", std::nullopt);
    line.text("outcome", "failed");
    line.text("reason", reason);
    line.text("date_source", dateSourceName(dateSource));
    line.optionalText("warning", std::nullopt);
    return line.line();
}

std::string sortedText(const JournalFile& file, const std::optional<std::string>& reason) {
    const std::string source = quotedName(file.source);
    // A reason without a destination is shown as a failure even if the fate does not say so. The
    // reason handed in goes before the file's own failure; with neither, nothing follows the
    // colon.
    if (file.fate == FileFate::Failed || (reason && file.destination.empty())) {
        return source + ": " +
               (reason         ? *reason
                : file.failure ? shownFailureText(*file.failure)
                               : std::string()) +
               "\n";
    }
    const std::string arrow = source + " -> " + quotedName(file.destination);
    switch (file.fate) {
    case FileFate::Done:
    case FileFate::Placed:
        return file.destination == file.source
                   ? source + " (" + uiText(BRELK_TR("brelk::Cli", "остался на месте")) + ")\n"
                   : arrow + "\n";
    case FileFate::Identical:
        return arrow + " (" + uiText(BRELK_TR("brelk::Cli", "пропущен: такой же файл уже есть")) +
               ")\n";
    // Failed has returned above and is listed only to keep the switch complete. The other two
    // leave the switch for the line below it, which says the file was not transferred.
    case FileFate::Failed:
    case FileFate::Intended:
    case FileFate::Naming:
        break;
    }
    return source + " (" + uiText(BRELK_TR("brelk::Cli", "не перенесён")) + ")\n";
}

// Two whole sentences rather than one with a word swapped in, so that each can be translated with
// its own grammar. Both take the same four counts in the same order.
std::string previewSummaryText(const PlanCounts& counts, TransferMode mode) {
    const std::string a = std::to_string(counts.transferred);
    const std::string b = std::to_string(counts.identical);
    const std::string c = std::to_string(counts.stay);
    const std::string d = std::to_string(counts.fail);
    return mode == TransferMode::Move
               ? uiText(BRELK_TR("brelk::Cli",
                                 "Предпросмотр, ничего не записано: к перемещению %1, одинаковых "
                                 "к пропуску %2, остаются на месте %3, не удастся %4"),
                        {a, b, c, d})
               : uiText(BRELK_TR("brelk::Cli",
                                 "Предпросмотр, ничего не записано: к копированию %1, одинаковых "
                                 "к пропуску %2, остаются на месте %3, не удастся %4"),
                        {a, b, c, d});
}

std::string journalText(const JournalSort& sort) {
    const std::string when = shortDateTimeText(sort.started);
    // An undo is described by the number of the sort it takes back, not by its own `choices`.
    const std::string action =
        sort.kind == JournalKind::Undo
            ? uiText(BRELK_TR("brelk::Cli", "отмена сортировки %1"), {std::to_string(sort.undoes)})
            : sort.choices;
    const std::string mode = transferModeText(sort.mode);
    return std::to_string(sort.id) + "\t" + when + "\t" + action + "\t" + mode + "\t" +
           quotedName(sort.source) + "\t" + quotedName(sort.base) + "\t" +
           uiText(BRELK_TR("brelk::Cli", "файлов: %1"), {std::to_string(sort.files)}) + "\t" +
           sortStateText(sort.state) + "\n";
}

std::string journalHeaderText() {
    return uiText(BRELK_TR("brelk::Cli",
                           "Номер\tНачата\tВыбор\tРежим\tНазначение\tФайлы\tСостояние")) +
           "\n";
}

std::optional<std::string> missingSortText(SortJournal& journal, std::int64_t id) {
    const Result<std::vector<JournalSort>> sorts = journal.sorts();
    // An unreadable journal gives nullopt as well, so the lack of a text does not prove that the
    // sort exists. runCliUndo then goes on to planUndo and reports a failure from there.
    if (!sorts) {
        return std::nullopt;
    }
    for (const JournalSort& sort : sorts.value()) {
        if (sort.id == id) {
            return std::nullopt;
        }
    }
    return uiText(
        BRELK_TR("brelk::Cli", "сортировки %1 нет в журнале (brelk journal их показывает)"),
        {std::to_string(id)});
}

std::string journalJson(const JournalSort& sort) {
    JsonLine line;
    line.number("id", sort.id);
    line.text("kind", sort.kind == JournalKind::Undo ? "undo" : "sort");
    // Only an undo refers to another sort; for a plain sort the key is absent.
    if (sort.kind == JournalKind::Undo) {
        line.number("undoes", sort.undoes);
    }
    line.text("started", isoTime(sort.started));
    // Zero stands for a sort without an end time; formatted as a time it would read as 1970.
    line.optionalText("ended", sort.ended != 0 ? std::optional<std::string>(isoTime(sort.ended))
                                               : std::nullopt);
    line.text("source", sort.source);
    line.text("destination", sort.base);
    line.text("choices", sort.choices);
    line.text("mode", modeWord(sort.mode));
    line.text("state", stateWord(sort.state));
    line.number("files", sort.files);
    line.number("undoable", sort.undoable);
    line.number("undone", sort.undone);
    return line.line();
}

std::string undoPlanText(const UndoPlan& plan) {
    const JournalSort& sort = plan.sort;
    const std::string mode = transferModeText(sort.mode);
    std::string text = uiText(BRELK_TR("brelk::Cli", "Сортировка № %1 от %2: %3 → %4 (%5)"),
                              {std::to_string(sort.id), shortDateTimeText(sort.started),
                               quotedName(sort.source), quotedName(sort.base), mode}) +
                       "\n";
    text += uiText(BRELK_TR("brelk::Cli",
                            "Будет возвращено на место: %1; удалено копий: %2; оставлено как "
                            "есть: %3 (из них копий, чьи оригиналы удалены: %4)"),
                   {std::to_string(plan.putBack), std::to_string(plan.copiesRemoved),
                    std::to_string(plan.kept.size()), std::to_string(plan.originalsGone)}) +
            "\n";
    // Later sorts are only pointed out here. Nothing in this text holds up the undo, and
    // runCliUndo goes on to its question.
    if (!plan.laterSorts.empty()) {
        std::string ids;
        for (const std::int64_t id : plan.laterSorts) {
            // The separator goes before every number but the first: 7 and 9 give "7, 9".
            ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        }
        text += uiText(BRELK_TR("brelk::Cli", "Более поздние сортировки в те же папки ещё не "
                                              "отменены (№ %1): сначала отмените их"),
                       {ids}) +
                "\n";
    }
    // Lists with their reasons the same files whose number was given above as left alone, so that
    // the person can see them before answering.
    for (const FailedFile& kept : plan.kept) {
        text += "  " + quotedName(kept.source) + ": " + shownFailureText(kept.failure) + "\n";
    }
    return text;
}

} // namespace brelk
