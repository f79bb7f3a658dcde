// SPDX-License-Identifier: GPL-3.0-or-later
// brelk-cli: `brelk sort|undo|journal ...`, which `brelk` hands itself over to before anything
// of Qt exists. A core application: no widgets are loaded and no display is needed.
#include "cli/cli_commands_run.h"
#include "core/ui_language.h"
#include "platform/desktop/debug_categories.h"
#include "platform/desktop/ui_language_environment.h"
#include "platform/desktop/ui_language_translators.h"
#include "platform/posix/current_folder.h"
#include "platform/posix/open_file_limit.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    // While no thread runs yet: a sort later holds many descriptors open, with threads.
    brelk::reserveDescriptorTable();
    const std::vector<std::string> arguments(argv, argv + argc);
    const brelk::Result<std::string> currentFolder = brelk::currentFolder();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brelk"));
    const brelk::InstalledTranslations translations(
        brelk::chooseUiLanguage(brelk::userUiLanguages()));
    const brelk::QtDebugLines debugLines;
    return brelk::runCommandLine(arguments, currentFolder ? currentFolder.value() : std::string());
}
