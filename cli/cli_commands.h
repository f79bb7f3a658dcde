// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace brelk {

// The commands the command-line program runs (brelk-cli): `brelk sort|undo|journal ...` hands
// itself over to it before anything of Qt exists. Any other first argument is the window's.
inline bool isCliCommand(std::string_view argument) {
    return argument == "sort" || argument == "undo" || argument == "journal";
}

// The exit statuses of the command line, as scripts read them.
enum CliStatus : int {
    kCliDone = 0,         // everything done
    kCliSomeFailed = 1,   // some files failed or folders went unread, each named on stderr
    kCliUsage = 2,        // the command line could not be read
    kCliCouldNotStart = 3 // a source missing, the destination or the journal not writable
};
// Stopped by a signal: 128 + its number (130 for Ctrl-C, 143 for SIGTERM), as shells report it.
constexpr int kCliSignalBase = 128;

} // namespace brelk
