// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_request.h"

#include "core/absolute_path.h"
#include "core/clock_shift.h"
#include "core/path_template.h"
#include "core/undated_folder.h"
#include "platform/desktop/ui_text_translated.h"
#include "text/template_text.h"

#include <charconv>
#include <utility>

namespace brelk {

namespace {

// Turns the argument list into a CliRequest or one error text. parseCliArguments takes the command
// from arguments[1] and walks the rest: words that look like options go to option(), which hands
// them to the handlers allowed for that command, and the others gather in `operands`. The handlers
// write straight into out.request, so a repeated single-valued option keeps its last value.
// Options may stand before or after the operands, so only after the walk does operandsRead()
// interpret the operands and check options against each other. The first error ends the walk, and
// the half-filled request must then not be used.
struct Parser {
    // Both references belong to the caller of parseCliArguments, so a Parser must not outlive that
    // call.
    const std::vector<std::string>& arguments;
    const std::string& currentFolder;
    CliArguments out;
    std::vector<std::string> operands;
    // The index of the argument being read. It starts at 2, past the program's name and the
    // command, and value() moves it too when an option's value is the next argument.
    std::size_t i = 2;

    // An error is known by its text alone, so fail() must be given a non-empty one, or the parse
    // goes on as if nothing had happened.
    bool failed() const { return !out.error.empty(); }
    void fail(const std::string& error) {
        // The first error stands; a later one may only follow from it and would hide the cause.
        if (!failed()) {
            out.error = error;
        }
    }

    // The value of an option that takes one: "--by=taken" or "--by taken".
    std::optional<std::string> value(const std::string& argument, std::size_t assign) {
        // Everything after the first '=' is the value: "--pattern=a=b" gives "a=b", and
        // "--pattern=" gives an empty string, which still counts as a value.
        if (assign != std::string::npos) {
            return argument.substr(assign + 1);
        }
        if (i + 1 >= arguments.size()) {
            fail(uiText(BRELK_TR("brelk::CommandLine", "после «%1» нужно значение"), {argument}));
            return std::nullopt;
        }
        // Moving i here keeps the loop in parseCliArguments from reading the value again as an
        // argument. With {"brelk", "sort", "--by", "taken", "a", "b"}, i goes from 2 to 3 here and
        // the loop goes on at 4. The next word is taken whatever it looks like: "--shift -1h30m"
        // works, and "--by --copy" fails with "--copy" as a bad value.
        return arguments[++i];
    }

    // The arguments follow the numbers of the marks, not their places in the sentence: %1 is the
    // option, although %2 comes first in the text.
    void badValue(const std::string& option, const std::string& given) {
        fail(
            uiText(BRELK_TR("brelk::Cli", "недопустимое значение «%2» для «%1»"), {option, given}));
    }

    // parsed.at counts from zero and the message from one, so a fault at the very start is shown
    // as 1.
    void badTemplate(const std::string& option, const std::string& given,
                     const TemplateParse& parsed) {
        fail(uiText(
            BRELK_TR("brelk::Cli", "шаблон «%2» для «%1»: %3 (символ %4)"),
            {option, given, templateFaultText(parsed.error), std::to_string(parsed.at + 1)}));
    }

    // A sort's option: each family of options below takes its own; an option none takes is
    // unknown.
    void sortOption(const std::string& name, const std::string& argument, std::size_t assign) {
        // The chain stops at the first family that knows the name. A family returns true for its
        // own names even when the value was missing or bad, since it has called fail() by then;
        // false means only that the name is not one of its own.
        if (!listOption(name, argument, assign) && !clockOption(name, argument, assign) &&
            !templateOption(name, argument, assign) && !choiceOption(name, argument, assign) &&
            !flag(name, argument, assign)) {
            unknown(argument);
        }
    }

    // What is listed and where the files without a date go; false when `name` is none of them.
    bool listOption(const std::string& name, const std::string& argument, std::size_t assign) {
        CliRequest& request = out.request;
        if (name == "--pattern") {
            if (const auto given = value(argument, assign)) {
                request.pattern = *given;
            }
        } else if (name == "--exclude") {
            if (const auto given = value(argument, assign)) {
                // This option adds up: each --exclude joins the list, while a second --pattern
                // replaces the first.
                request.excludes.push_back(*given);
            }
        } else if (name == "--undated-folder") {
            if (const auto given = value(argument, assign)) {
                // A refused name leaves the choices untouched. Whether the option fits the chosen
                // rule is left to operandsRead(), as --by may still follow.
                if (checkUndatedFolder(*given)) {
                    request.choices.undated = *given;
                } else {
                    badValue(name, *given);
                }
            }
        } else {
            return false;
        }
        return true;
    }

    // The camera clock's shift and the hour the day begins; false when `name` is neither.
    bool clockOption(const std::string& name, const std::string& argument, std::size_t assign) {
        if (name != "--shift" && name != "--day-starts") {
            return false;
        }
        if (const auto given = value(argument, assign)) {
            const bool shift = name == "--shift";
            // Both parsers give minutes, or nothing for text they cannot read. The test below is
            // for the empty optional, so zero minutes would be accepted as a value.
            const std::optional<int> minutes =
                shift ? parseClockShift(*given) : parseDayStart(*given);
            if (!minutes) {
                badValue(name, *given);
            } else {
                (shift ? out.request.choices.clock.shiftMinutes
                       : out.request.choices.clock.dayStartMinutes) = *minutes;
            }
        }
        return true;
    }

    // The folders' and the names' templates; false when `name` is neither.
    bool templateOption(const std::string& name, const std::string& argument, std::size_t assign) {
        if (name != "--folders" && name != "--names") {
            return false;
        }
        if (const auto given = value(argument, assign)) {
            const bool folders = name == "--folders";
            // Not const, so that the parsed template can be moved into the choices. The parsed
            // form is what they receive; the text given is used again only for the error message.
            TemplateParse parsed =
                parseTemplate(*given, folders ? TemplateUse::Folders : TemplateUse::Name);
            if (!parsed.ok()) {
                badTemplate(name, *given, parsed);
            } else {
                SortChoices& choices = out.request.choices;
                (folders ? choices.folders : choices.names) = std::move(parsed.value);
            }
        }
        return true;
    }

    // An option whose value is one word of a list; false when `name` is none of them.
    bool choiceOption(const std::string& name, const std::string& argument, std::size_t assign) {
        // The words of both tables are what the user types and what cliUsage() describes, so a
        // word added here has to be added there by hand. The tables hold constants only and can be
        // shared by all parsers, unlike the one in flag().
        static const std::vector<std::pair<std::string, SortRule>> rules = {
            {"modified", SortRule::ModificationDate},
            {"created", SortRule::CreationDate},
            {"taken", SortRule::DateTaken},
            {"extension", SortRule::Extension}};
        static const std::vector<std::pair<std::string, FolderLayout>> layouts = {
            {"month-name", FolderLayout::MonthName},
            {"month-number", FolderLayout::MonthNumber},
            {"number-and-name", FolderLayout::NumberAndName},
            {"one-level", FolderLayout::OneLevel}};
        if (name != "--by" && name != "--layout") {
            return false;
        }
        if (const auto given = value(argument, assign)) {
            if (name == "--by") {
                choose(rules, name, *given, out.request.choices.rule);
            } else {
                choose(layouts, name, *given, out.request.choices.layout);
            }
        }
        return true;
    }

    // Words are compared exactly, case included, so "Taken" is not "taken". Without a match
    // `chosen` keeps what it had, and the error names both the option and the word.
    template <class T>
    void choose(const std::vector<std::pair<std::string, T>>& table, const std::string& option,
                const std::string& given, T& chosen) {
        for (const auto& [word, meaning] : table) {
            if (word == given) {
                chosen = meaning;
                return;
            }
        }
        badValue(option, given);
    }

    // A sort's option without a value; false when `name` is none.
    bool flag(const std::string& name, const std::string& argument, std::size_t assign) {
        CliRequest& request = out.request;
        SortChoices& choices = request.choices;
        // Built anew on each call, because the pointers lead into this parser's own request. A
        // static table would go on pointing into the first parser after it is gone.
        const std::vector<std::pair<std::string, bool*>> flags = {
            {"--month", &choices.month},
            {"--day", &choices.day},
            {"--skip-identical", &choices.skipIdentical},
            {"--skip-clutter", &choices.skipClutter},
            {"--companions", &choices.companions},
            {"--dry-run", &request.dryRun},
            {"--no-journal", &request.noJournal},
            {"--verbose", &request.verbose},
            {"--json", &request.json},
            {"--eject", &request.eject}};
        for (const auto& [word, target] : flags) {
            if (word == name) {
                // The target is set even if noValue() fails: "--month=1" sets month, but the
                // recorded error ends the parse, and runCommandLine looks at the error before the
                // request.
                noValue(argument, assign);
                *target = true;
                return true;
            }
        }
        // The two share one setting, so of --copy and --move the last one given holds.
        if (name == "--copy" || name == "--move") {
            noValue(argument, assign);
            choices.mode = name == "--copy" ? TransferMode::Copy : TransferMode::Move;
            return true;
        }
        return false;
    }

    // The '=' alone is enough to refuse the argument, so "--dry-run=" fails just as "--dry-run=1"
    // does.
    void noValue(const std::string& argument, std::size_t assign) {
        if (assign != std::string::npos) {
            fail(uiText(BRELK_TR("brelk::CommandLine", "параметр «%1» не принимает значения"),
                        {argument}));
        }
    }

    // Shows the argument as option() has expanded it: "-y" given to sort is reported as "--yes",
    // while "--foo=1" is shown whole.
    void unknown(const std::string& argument) {
        fail(uiText(BRELK_TR("brelk::CommandLine", "неизвестный параметр «%1»"), {argument}));
    }

    // Expands a short spelling, splits the argument at '=' and checks the name against the current
    // command, which must be set by then. Help is accepted for every command, the rest only where
    // the command uses it, so "--verbose" after undo is unknown.
    void option(const std::string& given) {
        // The short spellings, as rsync and make have them.
        static const std::vector<std::pair<std::string, std::string>> shortNames = {
            {"-n", "--dry-run"}, {"-v", "--verbose"}, {"-y", "--yes"}};
        std::string argument = given;
        for (const auto& [shortName, longName] : shortNames) {
            // Only a whole word is expanded, so short options neither combine, as in "-nv", nor
            // take a value. The journal command has none of these three long options, so there the
            // word stays as typed and is reported that way. An expanded word matches no later
            // entry, so the loop can simply run on.
            if (argument == shortName && out.request.command != CliRequest::Command::Journal) {
                argument = longName;
            }
        }
        const std::size_t assign = argument.find('=');
        // Without '=' assign is npos, and substr(0, npos) gives the whole argument.
        const std::string name = argument.substr(0, assign);
        CliRequest& request = out.request;
        if (name == "--help" || name == "-h") {
            noValue(argument, assign);
            // The walk goes on after this, so a wrong option further on still wins over the help.
            request.help = true;
        } else if (request.command == CliRequest::Command::Sort) {
            sortOption(name, argument, assign);
        } else if (request.command == CliRequest::Command::Journal &&
                   (name == "--json" || name == "--prune")) {
            noValue(argument, assign);
            (name == "--prune" ? request.prune : request.json) = true;
        } else if (request.command == CliRequest::Command::Undo &&
                   (name == "--yes" || name == "--dry-run")) {
            noValue(argument, assign);
            (name == "--dry-run" ? request.dryRun : request.yes) = true;
        } else {
            unknown(argument);
        }
    }

    // Interprets the operands by command. It has to run after all options are read, and
    // parseCliArguments calls it only when nothing has failed and no help was asked for.
    void operandsRead() {
        CliRequest& request = out.request;
        switch (request.command) {
        case CliRequest::Command::Sort:
            // A sort needs at least one source and the destination. A single operand is taken for
            // the source, and the message says that the destination is missing after it.
            if (operands.size() < 2) {
                fail(operands.empty()
                         ? uiText(BRELK_TR("brelk::Cli", "не указаны источник и папка назначения"))
                         : uiText(BRELK_TR("brelk::Cli", "не указана папка назначения после «%1»"),
                                  {operands[0]}));
                return;
            }
            // Compared here and not in listOption(), so that "--undated-folder X --by taken" works
            // in either order.
            if (!request.choices.undated.empty() && request.choices.rule != SortRule::DateTaken) {
                fail(uiText(
                    BRELK_TR("brelk::Cli", "«--undated-folder» действует только с «--by taken»")));
                return;
            }
            // The resulting clock is tested, not whether the options were given: values that leave
            // it unchanged pass under any rule, while "--shift 2h" with "--by created" is refused.
            if (!request.choices.clock.changesNothing() &&
                request.choices.rule != SortRule::DateTaken) {
                fail(uiText(BRELK_TR(
                    "brelk::Cli", "«--shift» и «--day-starts» действуют только с «--by taken»")));
                return;
            }
            // The last operand is the destination and has to leave the list before the loop, or it
            // would become a source as well. For "a b c", c is the destination, and a and b are
            // the sources in that order.
            request.destination = absolutePath(operands.back(), currentFolder);
            operands.pop_back();
            for (const std::string& source : operands) {
                request.sources.push_back(absolutePath(source, currentFolder));
            }
            return;
        case CliRequest::Command::Undo:
            // The number may be left out; undoId then stays unset and runCliUndo asks
            // lastUndoableSort() for one.
            if (operands.size() > 1) {
                extra(operands[1]);
            } else if (operands.size() == 1) {
                std::int64_t id = 0;
                const std::string& text = operands[0];
                // from_chars accepts no leading space or '+' and stops at the first character that
                // is not a digit, so `end` is checked too: "12a" gives 12 with `end` before the
                // "a" and is refused. "-3" and "0" can be read but fail the test for a positive
                // number, and one too large for 64 bits comes back as an error.
                const auto [end, error] =
                    std::from_chars(text.data(), text.data() + text.size(), id);
                if (error != std::errc() || end != text.data() + text.size() || id <= 0) {
                    fail(uiText(BRELK_TR("brelk::Cli", "«%1» не номер сортировки"), {text}));
                } else {
                    request.undoId = id;
                }
            }
            return;
        case CliRequest::Command::Journal:
            if (!operands.empty()) {
                extra(operands[0]);
            }
            return;
        }
    }

    void extra(const std::string& operand) {
        fail(uiText(BRELK_TR("brelk::Cli", "лишний аргумент «%1»"), {operand}));
    }
};

} // namespace

// arguments[0] is the program's name and is not looked at. The result must be checked for an error
// first, then for `help`: with either of them set, the sources and the destination have not been
// filled in.
CliArguments parseCliArguments(const std::vector<std::string>& arguments,
                               const std::string& currentFolder) {
    // The last two initializers are for `out` and `operands`; `i` keeps the start value from its
    // declaration.
    Parser parser{arguments, currentFolder, {}, {}};
    // Without a command this is an empty string, which is then reported as an unknown command.
    const std::string command = arguments.size() > 1 ? arguments[1] : std::string();
    // "sort" sets nothing here, so it relies on Sort being the command a new CliRequest starts
    // with.
    if (command == "undo") {
        parser.out.request.command = CliRequest::Command::Undo;
    } else if (command == "journal") {
        parser.out.request.command = CliRequest::Command::Journal;
    } else if (command != "sort") {
        parser.fail(uiText(BRELK_TR("brelk::Cli", "неизвестная команда «%1»"), {command}));
        return parser.out;
    }
    bool optionsEnded = false;
    // The index belongs to the parser and not to the loop, because value() moves it as well.
    for (; parser.i < arguments.size() && !parser.failed(); ++parser.i) {
        const std::string& argument = arguments[parser.i];
        // Only this first "--" is dropped. What follows is all operands, so a file named "-n" or a
        // second "--" can be given.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            parser.option(argument);
        } else {
            // A lone "-" and an empty argument end up here too, as an option needs at least one
            // character after the dash.
            parser.operands.push_back(argument);
        }
    }
    // "brelk sort --help" has no operands, and that must not be reported as an error.
    if (!parser.failed() && !parser.out.request.help) {
        parser.operandsRead();
    }
    return parser.out;
}

// Nothing ties this text to the tables and handlers above, so a new option, word or default has to
// be entered here by hand. It ends with a line break of its own, and runCommandLine prints it as
// it is.
std::string cliUsage() {
    return uiText(BRELK_TR(
        "brelk::Cli",
        "Использование: brelk sort ИСТОЧНИК... НАЗНАЧЕНИЕ [ПАРАМЕТР]...\n"
        "       brelk undo [НОМЕР] [-y|--yes] [-n|--dry-run]\n"
        "       brelk journal [--json] [--prune]\n"
        "Раскладывает файлы из папок-источников и названные файлы по папкам с именами\n"
        "по дате или расширению в папке НАЗНАЧЕНИЕ, как окно программы, но без окна.\n"
        "\n"
        "  --pattern ШАБЛОН   имена файлов (по умолчанию *.*; несколько через «;»)\n"
        "  --exclude ШАБЛОН   пропускать файлы и папки с такими именами (можно\n"
        "                     повторять)\n"
        "  --by ПРАВИЛО       modified (дата изменения, по умолчанию), created (дата\n"
        "                     создания), taken (дата съёмки), extension (расширение)\n"
        "  --month, --day     папки месяца и числа под папкой года\n"
        "  --layout ВИД       month-name (2006/Октябрь/24, по умолчанию), month-number\n"
        "                     (2006/10/24), number-and-name (2006/10 Октябрь/24),\n"
        "                     one-level (2006-10-24)\n"
        "  --folders ШАБЛОН   папки по шаблону вместо --month, --day и --layout, например\n"
        "                     '{year}/{month}/{day}'; поля: {year} {month} {month-name}\n"
        "                     {day} {hour} {minute} {second} {doy} {week} {source}\n"
        "                     {name} {ext} {folder} {parent} {make} {model} {seq}\n"
        "                     {day-seq}; {seq:4} — ширина, {name:lower}, {name:upper} —\n"
        "                     регистр, {model|Без камеры} — замена пустого значения\n"
        "  --names ШАБЛОН     имена файлов по шаблону (расширение добавляется, если в\n"
        "                     шаблоне нет {ext}), например\n"
        "                     '{year}{month}{day}-{hour}{minute}{second}-{name}'\n"
        "  --undated-folder ИМЯ\n"
        "                     с --by taken: файлы без даты съёмки — в папку ИМЯ, а не\n"
        "                     по дате изменения\n"
        "  --shift [+|-][Nd][Nh][Nm]\n"
        "                     с --by taken: поправить часы камеры на столько дней,\n"
        "                     часов и минут (например, -1h30m)\n"
        "  --day-starts ЧЧ:ММ с --by taken: день начинается в это время (по умолчанию\n"
        "                     00:00; с 03:00 снимки ночи остаются в дне её вечера)\n"
        "  --copy, --move     копировать (по умолчанию) или перемещать\n"
        "  --skip-identical   пропускать файлы, такие же файлы которых уже есть\n"
        "  --skip-clutter     пропускать служебные файлы (._*, .DS_Store, Thumbs.db...)\n"
        "  --companions       спутники (NAME.xmp, .thm, .aae, видео живого фото, JPEG\n"
        "                     рядом с RAW) — в папку своего снимка; сортируются только\n"
        "                     файлы, подходящие под --pattern\n"
        "  -n, --dry-run      показать, что будет сделано, ничего не записывая\n"
        "  -v, --verbose      после сортировки показать, что стало с каждым файлом\n"
        "  --no-journal       сортировать, даже если журнал сортировок недоступен (такую\n"
        "                     сортировку нельзя будет отменить)\n"
        "  --json             по объекту JSON на строку для каждого файла (для journal:\n"
        "                     для каждой сортировки)\n"
        "  --eject            когда все файлы записаны, извлечь съёмные диски\n"
        "                     источников (карту памяти, флешку)\n"
        "  -h, --help         показать эту справку и выйти\n"
        "\n"
        "undo отменяет сортировку с номером НОМЕР из журнала, без номера — последнюю;\n"
        "сначала называет её и спрашивает (без терминала нужны --yes или НОМЕР).\n"
        "  -y, --yes          не спрашивать\n"
        "journal показывает прошлые сортировки, последние первыми.\n"
        "  --prune            удалить из журнала старые сортировки: остаются последняя,\n"
        "                     идущие, сортировки последних 30 дней и ещё 20 последних\n"
        "                     (отменённые уходят первыми; journal/keepDays и\n"
        "                     journal/keepSorts в ~/.config/brelk/brelk.conf)\n"
        "\n"
        "Ctrl-C останавливает сортировку, как кнопка «Отмена»: файлы, уже получившие\n"
        "имена, остаются, остальные не делаются.\n"
        "Коды выхода: 0 всё сделано, 1 часть файлов не удалась, 2 неверная командная\n"
        "строка, 3 не удалось начать, 130 остановлено Ctrl-C, 143 остановлено SIGTERM.\n"));
}

// Has no line break at its end, unlike cliUsage(); the caller adds one.
std::string cliTryHelp() {
    return uiText(BRELK_TR("brelk::Cli",
                           "По команде «brelk --help» можно получить дополнительную информацию."));
}

} // namespace brelk
