// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_extension.h"

namespace brelk {

// Finds the last dot and rejects it if a separator follows, so "a.b/c" has no extension. The
// result points into the caller's text and must not outlive it.
std::string_view fileExtension(std::string_view path, char separator) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    if (path.find(separator, dot) != std::string_view::npos) {
        return {};
    }
    return path.substr(dot + 1);
}

} // namespace brelk
