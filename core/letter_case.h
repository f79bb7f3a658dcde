// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace brelk {

// `text` in small or capital letters, one code point for one (simple case mapping, by the case
// folding table); bytes that are no UTF-8 stay as they are.
std::string changeLetterCase(std::string_view text, bool upper);

} // namespace brelk
