// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/cli_commands.h"
#include "cli/cli_request.h"

namespace brelk {

// Runs a request read from the command line; its exit status. Output goes to standard output,
// failures and the progress line to standard error.
int runCliSort(const CliRequest& request);
int runCliUndo(const CliRequest& request);
int runCliJournal(const CliRequest& request);

// `brelk sort|undo|journal ...` as a whole: the arguments read and the command run.
int runCommandLine(const std::vector<std::string>& arguments, const std::string& currentFolder);

// Writes a line about `subject` to standard error, named after the program: "brelk: ...".
void tellError(const std::string& text);

} // namespace brelk
