// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace brelk {

// The text after the last dot of the path's last component, without the dot; empty when that
// component has no dot ("archive.tar.gz" gives "gz", ".htaccess" gives "htaccess").
std::string_view fileExtension(std::string_view path, char separator = '/');

} // namespace brelk
