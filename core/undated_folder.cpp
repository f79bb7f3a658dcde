// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/undated_folder.h"

#include <string>

namespace brelk {

namespace {

// Refuses a folder name at the first rule it breaks, first by the whole name and then byte by
// byte, and returns the name inside the failure. Bytes from 0x80 up pass, so names in Cyrillic are
// accepted.
bool refusedByte(unsigned char c) {
    if (c < 0x20 || c == 0x7f) {
        return true;
    }
    constexpr std::string_view kRefused = "/\\:*?\"<>|";
    return kRefused.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

Status checkUndatedFolder(std::string_view name) {
    const auto refuse = [&] {
        return Status::failure(failureOf(FailureKind::InvalidFolderName, std::string(name)));
    };
    if (name.empty() || name == "." || name == ".." || name.size() > kUndatedFolderMaxBytes) {
        return refuse();
    }
    // back() needs a non-empty name, which the check above ensures.
    if (name.back() == ' ' || name.back() == '.') {
        return refuse();
    }
    for (const char c : name) {
        if (refusedByte(static_cast<unsigned char>(c))) {
            return refuse();
        }
    }
    return succeeded();
}

} // namespace brelk
