// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brelk {

// What `brelk sort|undo|journal ...` asks for, read from its arguments.
struct CliRequest {
    enum class Command { Sort, Undo, Journal };
    Command command = Command::Sort;
    bool help = false;
    // Sort: the folders searched and the files taken as they are, in order (made absolute),
    // and the destination.
    std::vector<std::string> sources;
    std::string destination;
    std::string pattern = "*.*"; // ';' separates several, as in the window
    // Names left out below the sources and of the files named: the pattern's wildcards, each
    // of which may hold several separated by ';'.
    std::vector<std::string> excludes;
    SortChoices choices;
    bool dryRun = false;                // sort: the plan; undo: what it would do
    bool noJournal = false;             // sort: go on without a journal that can't be opened
    bool yes = false;                   // undo: no question asked
    bool verbose = false;               // each file's outcome on standard output after the sort
    bool json = false;                  // sort and journal: one JSON object per line
    bool prune = false;                 // journal: remove the sorts the retention rule lets go
    bool eject = false;                 // sort: the sources' removable disks ejected after
    std::optional<std::int64_t> undoId; // undo: the sort to take back; none: the last one
};

// The arguments read, or why they can't be (`error`, worded for the user in one line; a pointer
// to --help follows).
struct CliArguments {
    CliRequest request;
    std::string error;
};

// arguments[0] is the program's name, arguments[1] the command. Relative paths are joined to
// currentFolder. Options and operands may come in any order; "--" ends the options.
CliArguments parseCliArguments(const std::vector<std::string>& arguments,
                               const std::string& currentFolder);

// The usage of the three commands, for --help.
std::string cliUsage();

// The line after a usage error: where the usage is told.
std::string cliTryHelp();

} // namespace brelk
