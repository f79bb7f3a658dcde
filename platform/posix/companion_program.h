// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace brelk {

// Where a program that comes with Brelk (the date reader, the command line) is found by the one
// that starts it.
struct CompanionProgram {
    std::string name;       // its file name: "brelk-read-dates"
    std::string fromBindir; // where it is installed, relative to the folder of bin/brelk
    std::string buildTree;  // the build tree's folder
    std::string builtPath;  // where the build tree holds it
};

// The companion's path: where it is installed relative to this program's folder, else beside
// this program (a companion that starts another, both installed in libexec/brelk), else, for a
// program that runs from the build tree (the tests, the benchmarks), the one built there; an
// installed program never looks there. Empty when none can be run.
std::string companionProgram(const CompanionProgram& companion);

// Runs `path` in place of this process with the same arguments (argv[0] too); returns only when
// it could not, with errno set.
void replaceProcess(const std::string& path, char* argv[]);

} // namespace brelk
