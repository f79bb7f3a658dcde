// SPDX-License-Identifier: GPL-3.0-or-later
// brelk: the program the user starts. It links no Qt: it only hands itself over, with the same
// arguments, to brelk-cli for `brelk sort|undo|journal ...` and to the window program
// (brelk-window) for anything else, so that a command loads no widgets and needs no display.
#include "cli/cli_commands.h"
#include "platform/posix/companion_program.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// As a shell reports a program it can't run: 127 when there is none, 126 when it won't start.
constexpr int kNotFound = 127;
constexpr int kNotStarted = 126;

} // namespace

int main(int argc, char* argv[]) {
    const bool command = argc > 1 && brelk::isCliCommand(argv[1]);
    std::string cli;
    int cliError = ENOENT;
    if (command) {
        cli = brelk::companionProgram(
            {"brelk-cli", BRELK_CLI_FROM_BINDIR, BRELK_BUILD_TREE, BRELK_BUILT_CLI});
        if (!cli.empty()) {
            brelk::replaceProcess(cli, argv);
            cliError = errno;
        }
        // The window program tries again and says why not, in the user's language.
    }
    const std::string window = brelk::companionProgram(
        {"brelk-window", BRELK_WINDOW_FROM_BINDIR, BRELK_BUILD_TREE, BRELK_BUILT_WINDOW});
    if (!window.empty()) {
        brelk::replaceProcess(window, argv);
    }
    // Nothing of ours can word this without Qt: the C library's words for the error, in the
    // user's locale, as a shell gives them. A command names the program that would have run it.
    const std::string& program = command ? cli : window;
    const int error = program.empty() ? ENOENT : command ? cliError : errno;
    std::setlocale(LC_ALL, "");
    std::fprintf(stderr, "brelk: %s: %s\n",
                 !program.empty() ? program.c_str()
                 : command        ? "brelk-cli"
                                  : "brelk-window",
                 std::strerror(error));
    return program.empty() ? kNotFound : kNotStarted;
}
