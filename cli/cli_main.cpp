// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_commands_run.h"
#include "cli/cli_output.h"

#include "platform/posix/stop_signals.h"

namespace brelk {

// Reads the arguments, answers errors and --help itself, and passes any other request to its
// command's function, whose exit status it returns.
int runCommandLine(const std::vector<std::string>& arguments, const std::string& currentFolder) {
    const CliArguments read = parseCliArguments(arguments, currentFolder);
    if (!read.error.empty()) {
        tellError(read.error);
        writeError(cliTryHelp() + "\n");
        return kCliUsage;
    }
    const CliRequest& request = read.request;
    if (request.help) {
        writeOut(cliUsage());
        return kCliDone;
    }
    // Has to come before the command starts, so that stopSignal() can report a Ctrl-C pressed
    // early in its work.
    installStopSignals();
    switch (request.command) {
    case CliRequest::Command::Sort:
        return runCliSort(request);
    case CliRequest::Command::Undo:
        return runCliUndo(request);
    case CliRequest::Command::Journal:
        return runCliJournal(request);
    }
    return kCliUsage;
}

} // namespace brelk
