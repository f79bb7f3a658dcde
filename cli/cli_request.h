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
    // Sort: the folders searched, in order (made absolute), and the destination.
    std::vector<std::string> sources;
    std::string destination;
    std::string pattern = "*.*"; // ';' separates several, as in the window
    SortChoices choices;
    bool dryRun = false;                // sort: the plan; undo: what it would do
    bool noJournal = false;             // sort: go on without a journal that can't be opened
    bool yes = false;                   // undo: no question asked
    bool json = false;                  // sort and journal: one JSON object per line
    std::optional<std::int64_t> undoId; // undo: the sort to take back; none: the last one
    // Hidden: print the process's memory map and end (the tests check Qt Widgets is not loaded).
    bool printMaps = false;
};

// The arguments read, or why they can't be (`error`, worded for the user; the usage follows).
struct CliArguments {
    CliRequest request;
    std::string error;
};

// arguments[0] is the program's name, arguments[1] the command. Relative paths are joined to
// currentFolder. Options and operands may come in any order; "--" ends the options.
CliArguments parseCliArguments(const std::vector<std::string>& arguments,
                               const std::string& currentFolder);

// The usage of the three commands, for --help and after a usage error.
std::string cliUsage();

} // namespace brelk
