#include "platform/dates/date_readers.h"

#include <climits>
#include <string_view>
#include <unistd.h>

namespace brelk {

namespace {

std::string thisProgram() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    return length > 0 && static_cast<std::size_t>(length) < sizeof path
               ? std::string(path, static_cast<std::size_t>(length))
               : std::string();
}

bool runnable(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string installedDateReader() {
    const std::string program = thisProgram();
    const std::size_t slash = program.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    // BRELK_READER_FROM_BINDIR: where the reader is installed, from the program's folder.
    const std::string installed = program.substr(0, slash + 1) + BRELK_READER_FROM_BINDIR;
    if (runnable(installed)) {
        return installed;
    }
    // A program that runs from the build tree (the tests, the benchmarks) uses the reader built
    // there; an installed one never looks there.
    const std::string_view buildTree = BRELK_BUILD_TREE "/";
    if (std::string_view(program).substr(0, buildTree.size()) == buildTree &&
        runnable(BRELK_BUILT_READER)) {
        return BRELK_BUILT_READER;
    }
    return {};
}

} // namespace brelk
