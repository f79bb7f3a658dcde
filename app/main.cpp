#include "forms/about_box.h"
#include "forms/app_font.h"
#include "forms/command_line.h"
#include "forms/folder_form.h"
#include "forms/main_form.h"
#include "platform/current_folder.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Read before QApplication, which needs a display: --help and --version answer without one.
    const brelk::Result<std::string> currentFolder = brelk::currentFolder();
    const brelk::CommandLine commandLine =
        brelk::parseCommandLine(std::vector<std::string>(argv, argv + argc),
                                currentFolder ? currentFolder.value() : std::string());
    switch (commandLine.action) {
    case brelk::CommandLine::Action::Help:
    case brelk::CommandLine::Action::Version:
        std::fputs(commandLine.message.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case brelk::CommandLine::Action::Error:
        std::fputs(commandLine.message.c_str(), stderr);
        return brelk::kCommandLineErrorStatus;
    case brelk::CommandLine::Action::Run:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brelk"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.brelk.Brelk"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window, the dialogs too, shows the program's icon.
    QApplication::setWindowIcon(brelk::programIcon());

    // The three windows, in this order; all live until the program ends.
    brelk::TForm1 form1;
    brelk::TForm2 form2(form1);
    brelk::TAboutBox aboutBox;
    form1.setFolderDialog(&form2);
    form1.setAboutBox(&aboutBox);
    brelk::applyCommandLine(commandLine, form1);
    QObject::connect(&form1, &brelk::TForm1::closing, &app, [&] {
        form2.close();
        aboutBox.close();
        QApplication::quit();
    });
    form1.show();
    return QApplication::exec();
}
