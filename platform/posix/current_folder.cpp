// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/current_folder.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace brelk {

Result<std::string> currentFolder() {
    // No fixed limit: a path past PATH_MAX is a valid current folder.
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return Result<std::string>::failure(
                failureFromError(errno, {}, FailureStep::CurrentFolder));
        }
        buffer.resize(buffer.size() * 2);
    }
    return Result<std::string>::success(buffer.data());
}

} // namespace brelk
