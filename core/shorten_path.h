// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brelk {

// Shortens a path for a status line: keeps its leading folders while the text stays below the
// limit (the folder that crosses it is still added whole), then "../" and the last component.
// A limit is a target, not a bound; lengths count characters, not bytes.
std::string ShortenPath(std::string_view path, std::size_t limit, char separator = '/');

} // namespace brelk
