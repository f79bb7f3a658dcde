// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/command_line.h"

#include "brelk_config.h"
#include "core/absolute_path.h"
#include "forms/main_form.h"
#include "platform/desktop/ui_text_translated.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

namespace brelk {

namespace {

// Turns the program's arguments into a CommandLine that holds either a folder to search or a
// message to print. One table of options feeds both QCommandLineParser and refusalReason, which
// looks for the cause when the parser refuses. Arguments that are no options go through the parser
// as index tokens and are looked up again in the original bytes afterwards. The result is then
// used in one of two ways: answerCommandLine prints the message and gives the exit status, while
// applyCommandLine hands the folder to the form.
struct OptionSpec {
    QStringList names;
    bool takesValue;
};

// Ours first, then the ones QApplication takes out of argv itself: accepted here so that
// "brelk -platform offscreen" or "brelk -style Fusion" still start.
const std::vector<OptionSpec>& optionSpecs() {
    // Built on the first call and kept, so the pointers findSpec returns stay valid.
    static const std::vector<OptionSpec> specs = {
        {{"h", "?", "help"}, false}, {{"v", "version"}, false},
        {{"platform"}, true},        {{"platformpluginpath"}, true},
        {{"platformtheme"}, true},   {{"plugin"}, true},
        {{"qwindowgeometry"}, true}, {{"geometry"}, true},
        {{"qwindowtitle"}, true},    {{"title"}, true},
        {{"qwindowicon"}, true},     {{"icon"}, true},
        {{"display"}, true},         {{"style"}, true},
        {{"stylesheet"}, true},      {{"session"}, true},
        {{"reverse"}, false},        {{"nograb"}, false},
        {{"dograb"}, false},         {{"widgetcount"}, false},
    };
    return specs;
}

// Expects the name without dashes or "=value"; nullptr means the option is unknown.
const OptionSpec* findSpec(const QString& name) {
    for (const OptionSpec& spec : optionSpecs()) {
        if (spec.names.contains(name)) {
            return &spec;
        }
    }
    return nullptr;
}

std::string helpText() {
    return uiText(BRELK_TR(
        "brelk::CommandLine",
        "Использование: brelk [ПАРАМЕТР]... [ПАПКА]\n"
        "Находит файлы в дереве папок и раскладывает их по папкам с именами по дате\n"
        "или расширению.\n"
        "\n"
        "  ПАПКА          папка, в которой искать: встаёт в поле «Папка:» вкладки «Поиск»\n"
        "  -h, --help     показать эту справку и выйти\n"
        "  -v, --version  показать версию и выйти\n"
        "\n"
        "Принимаются и параметры Qt (-platform, -style и другие).\n"
        "\n"
        "Сортировка без окна: brelk sort|undo|journal (подробнее: brelk sort --help).\n"));
}

// What is wrong in one line, then where the usage is told, as coreutils answer.
CommandLine failure(const std::string& reason) {
    return {CommandLine::Action::Error,
            {},
            "brelk: " + reason + "\n" +
                uiText(BRELK_TR("brelk::CommandLine",
                                "По команде «brelk --help» можно получить дополнительную "
                                "информацию.")) +
                "\n"};
}

QString shown(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The parser sees an argument that is no option as "#<its index>": the folder's bytes never pass
// through a QString, and a name that is no UTF-8 stays whole.
QString positionalToken(std::size_t index) {
    return QStringLiteral("#%1").arg(index);
}

// Why QCommandLineParser refused the arguments, in the program's own words.
std::string refusalReason(const std::vector<std::string>& arguments,
                          const QCommandLineParser& parser) {
    // Walks the arguments as the parser does and names the first one at fault; index 0 is the
    // program's name.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const QString argument = shown(arguments[i]);
        if (argument == QLatin1String("--")) {
            break;
        }
        // A lone "-" counts as a positional argument, as it does in parseCommandLine.
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1) {
            continue;
        }
        const QString withoutDashes =
            argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype assign = withoutDashes.indexOf(QLatin1Char('='));
        // Without "=" assign is -1, and left() with a negative length returns the whole string.
        const OptionSpec* spec = findSpec(withoutDashes.left(assign));
        const std::string& given = arguments[i];
        if (spec == nullptr) {
            return uiText(BRELK_TR("brelk::CommandLine", "неизвестный параметр «%1»"), {given});
        }
        if (!spec->takesValue && assign >= 0) {
            return uiText(BRELK_TR("brelk::CommandLine", "параметр «%1» не принимает значения"),
                          {given});
        }
        // The increment runs only when the value stands in the next argument. It skips that value,
        // so in "-style -x" the "-x" is not reported as an unknown option.
        if (spec->takesValue && assign < 0 && ++i == arguments.size()) {
            return uiText(BRELK_TR("brelk::CommandLine", "после «%1» нужно значение"), {given});
        }
    }
    // Reached when the walk finds no cause; the parser's own text is given instead.
    return uiText(BRELK_TR("brelk::CommandLine", "неверная командная строка: %1"),
                  {parser.errorText().toStdString()});
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& currentFolder) {
    QStringList texts;
    bool afterDoubleDash = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A value that follows its option also becomes a token unless it starts with '-'. For
        // "brelk -style Fusion photos" the parser sees "brelk", "-style", "#2", "#3", takes "#2"
        // as the style and leaves "#3" as positional.
        const bool option =
            i > 0 && !afterDoubleDash && argument.size() > 1 && argument.front() == '-';
        texts << (i == 0 || option ? shown(argument) : positionalToken(i));
        // Updated after the text is added, so the "--" itself still reaches the parser as written
        // and only what follows is turned into tokens.
        afterDoubleDash = afterDoubleDash || (option && argument == "--");
    }
    // The parser takes the first entry for the program's name and needs one even when there are no
    // arguments.
    if (texts.isEmpty()) {
        texts << QStringLiteral("brelk");
    }

    QCommandLineParser parser;
    // By default Qt would read "-platform" as a cluster of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionSpec& spec : optionSpecs()) {
        parser.addOption(spec.takesValue
                             ? QCommandLineOption(spec.names, {}, QStringLiteral("value"))
                             : QCommandLineOption(spec.names));
    }
    // parse() only reports a failure, whereas process() would print its own message and end the
    // program.
    if (!parser.parse(texts)) {
        return failure(refusalReason(arguments, parser));
    }
    // Help wins over version, and both over a surplus folder, but a refused option has already
    // returned an error above.
    if (parser.isSet(QStringLiteral("help"))) {
        return {CommandLine::Action::Help, {}, helpText()};
    }
    if (parser.isSet(QStringLiteral("version"))) {
        return {CommandLine::Action::Version, {}, std::string("brelk ") + BRELK_VERSION + "\n"};
    }

    std::vector<std::string> folders;
    for (const QString& token : parser.positionalArguments()) {
        // "#3" loses its '#' and leads back to arguments[3], with its bytes untouched. A folder
        // really called "#3" was replaced by a token as well, so the two cannot be confused.
        folders.push_back(arguments.at(token.mid(1).toULongLong()));
    }
    if (folders.size() > 1) {
        return failure(
            uiText(BRELK_TR("brelk::CommandLine", "ожидается одна папка, лишний аргумент «%1»"),
                   {folders[1]}));
    }
    CommandLine run;
    // Without a folder the field stays empty, and applyCommandLine then leaves the form as it is.
    if (!folders.empty()) {
        run.folder = absolutePath(folders.front(), currentFolder);
    }
    return run;
}

int answerCommandLine(const CommandLine& commandLine) {
    if (commandLine.action == CommandLine::Action::Error) {
        std::fputs(commandLine.message.c_str(), stderr);
        return kCommandLineErrorStatus;
    }
    std::fputs(commandLine.message.c_str(), stdout);
    // Output is buffered, so a failed write, for example to a full disk, may show only at the
    // flush; the status is then 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void applyCommandLine(const CommandLine& commandLine, TForm1& form) {
    // Help, version and error results leave the form untouched.
    if (commandLine.action == CommandLine::Action::Run && !commandLine.folder.empty()) {
        form.setSearchFolder(commandLine.folder);
    }
}

} // namespace brelk
