// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/companion_program.h"

#include <climits>
#include <string_view>
#include <unistd.h>

namespace brelk {

namespace {

// Finds another program by starting from the path of the running one, which the kernel gives
// through /proc. companionProgram tries the places in order and returns the first that may be
// executed.
std::string thisProgram() {
    char path[PATH_MAX];
    // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
    // is taken as unknown.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    return length > 0 && static_cast<std::size_t>(length) < sizeof path
               ? std::string(path, static_cast<std::size_t>(length))
               : std::string();
}

bool runnable(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string companionProgram(const CompanionProgram& companion) {
    const std::string program = thisProgram();
    const std::size_t slash = program.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    // The slash is kept for joining: "/usr/bin/brelk" gives "/usr/bin/".
    const std::string folder = program.substr(0, slash + 1);
    for (const std::string& candidate : {folder + companion.fromBindir, folder + companion.name}) {
        if (runnable(candidate)) {
            return candidate;
        }
    }
    // With the slash at the end, "/src/build" doesn't match a program in "/src/build2".
    const std::string buildTree = companion.buildTree + "/";
    if (std::string_view(program).substr(0, buildTree.size()) == buildTree &&
        runnable(companion.builtPath)) {
        return companion.builtPath;
    }
    return {};
}

void replaceProcess(const std::string& path, char* argv[]) {
    ::execv(path.c_str(), argv);
}

} // namespace brelk
