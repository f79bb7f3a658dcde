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
    if (argc > 1 && brelk::isCliCommand(argv[1])) {
        const std::string cli = brelk::companionProgram(
            {"brelk-cli", BRELK_CLI_FROM_BINDIR, BRELK_BUILD_TREE, BRELK_BUILT_CLI});
        if (!cli.empty()) {
            brelk::replaceProcess(cli, argv);
        }
        // The window program tries again and says why not, in the user's language.
    }
    const std::string window = brelk::companionProgram(
        {"brelk-window", BRELK_WINDOW_FROM_BINDIR, BRELK_BUILD_TREE, BRELK_BUILT_WINDOW});
    if (!window.empty()) {
        brelk::replaceProcess(window, argv);
    }
    // Nothing of ours can word this without Qt: the C library's words for the error, in the
    // user's locale, as a shell gives them.
    const int error = window.empty() ? ENOENT : errno;
    std::setlocale(LC_ALL, "");
    std::fprintf(stderr, "brelk: %s: %s\n", window.empty() ? "brelk-window" : window.c_str(),
                 std::strerror(error));
    return window.empty() ? kNotFound : kNotStarted;
}
