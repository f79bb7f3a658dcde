// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace brelk {

class TForm1;

// What the command line asks for. Read before the application exists, so that --help and
// --version answer on a machine without a display.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // Run: the folder to search, as the bytes given (made absolute against the current folder);
    // empty when none was given.
    std::string folder;
    // Help and Version: the text for standard output; Error: the reason and the usage, for
    // standard error.
    std::string message;
};

// The exit status of a command line that could not be read.
inline constexpr int kCommandLineErrorStatus = 2;

// arguments[0] is the program's name, as argv gives it. Qt's own options (-platform, -style, ...)
// are accepted and left for QApplication. A relative folder is joined to currentFolder; an empty
// currentFolder leaves it relative.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& currentFolder);

// Writes a Help or Version command line's text to standard output, an Error's to standard error;
// the program's exit status (1 when the text could not be written).
int answerCommandLine(const CommandLine& commandLine);

// Puts a Run command line's folder into the search tab's folder edit.
void applyCommandLine(const CommandLine& commandLine, TForm1& form);

} // namespace brelk
