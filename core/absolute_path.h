// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace brelk {

// A path given on the command line made absolute against the current folder, by its bytes:
// leading "./" dropped, "." the current folder itself. An absolute or empty path, or an empty
// currentFolder, leaves it as given.
std::string absolutePath(std::string path, const std::string& currentFolder);

} // namespace brelk
