// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_commands.h"
#include "forms/about_box.h"
#include "forms/app_font.h"
#include "forms/command_line.h"
#include "forms/folder_form.h"
#include "forms/main_form.h"
#include "forms/remembered_settings.h"
#include "platform/desktop/debug_categories.h"
#include "platform/desktop/ui_language_environment.h"
#include "platform/desktop/ui_language_translators.h"
#include "platform/desktop/ui_text_translated.h"
#include "platform/posix/companion_program.h"
#include "platform/posix/current_folder.h"
#include "platform/posix/open_file_limit.h"
#include "text/failure_text.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>

int main(int argc, char* argv[]) {
    // `brelk sort|undo|journal` comes here only when the launcher (app/launcher/main.cpp)
    // could not run brelk-cli: this program tries once more, and says why not in the user's
    // language.
    if (argc > 1 && brelk::isCliCommand(argv[1])) {
        const std::string cli = brelk::companionProgram(
            {"brelk-cli", BRELK_CLI_FROM_BINDIR, BRELK_BUILD_TREE, BRELK_BUILT_CLI});
        if (!cli.empty()) {
            brelk::replaceProcess(cli, argv);
        }
        const int error = errno;
        QCoreApplication app(argc, argv);
        const brelk::InstalledTranslations translations(
            brelk::chooseUiLanguage(brelk::userUiLanguages()));
        const std::string reason =
            cli.empty() ? brelk::uiText(BRELK_TR("brelk::CommandLine", "она не установлена"))
                        : brelk::errorText(error);
        std::fputs(
            ("brelk: " +
             brelk::uiText(BRELK_TR("brelk::CommandLine", "не удалось запустить brelk-cli: %1"),
                           {reason}) +
             "\n")
                .c_str(),
            stderr);
        return brelk::kCliCouldNotStart;
    }
    // While no thread runs yet: a sort later holds many descriptors open, with threads.
    brelk::reserveDescriptorTable();
    const std::vector<std::string> arguments(argv, argv + argc);
    const brelk::Result<std::string> currentFolder = brelk::currentFolder();
    const std::string current = currentFolder ? currentFolder.value() : std::string();
    const brelk::UiLanguage language = brelk::chooseUiLanguage(brelk::userUiLanguages());
    const brelk::CommandLine commandLine = brelk::parseCommandLine(arguments, current);
    // QApplication needs a display: --help, --version and a refusal answer without one, in a
    // core application that holds only the translation, read again to be worded in it.
    if (commandLine.action != brelk::CommandLine::Action::Run) {
        QCoreApplication app(argc, argv);
        const brelk::InstalledTranslations translations(language);
        return brelk::answerCommandLine(brelk::parseCommandLine(arguments, current));
    }

    QApplication app(argc, argv);
    const brelk::InstalledTranslations translations(language);
    const brelk::QtDebugLines debugLines;
    QApplication::setApplicationName(QStringLiteral("Brelk"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.brelk.Brelk"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window, the dialogs too, shows the program's icon.
    QApplication::setWindowIcon(brelk::programIcon());

    // The main window, the folder dialog and the About box, in this order; all live until the
    // program ends (the main window makes the others it shows).
    brelk::TForm1 form1;
    brelk::TForm2 form2;
    brelk::TAboutBox aboutBox;
    form1.setFolderDialog(&form2);
    form1.setAboutBox(&aboutBox);
    // The choices of the last run; a folder given on the command line goes over them.
    brelk::restoreSettings(form1);
    brelk::applyCommandLine(commandLine, form1);
    QObject::connect(&form1, &brelk::TForm1::closing, &app, [&] {
        brelk::saveSettings(form1);
        form2.close();
        aboutBox.close();
        QApplication::quit();
    });
    form1.show();
    return QApplication::exec();
}
