// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace brelk {

// A name (or a path) for a terminal, quoted as coreutils quotes one (ls on a terminal, the
// messages of cp and mv: shell-escape) when it holds what a terminal would act on or can't show:
// control characters (C0, DEL, C1), which rewrite the screen, and bytes that are no UTF-8. Then
// what can be shown goes between single quotes, a quote as \', and the rest as $'\n' or
// $'\033', byte by byte: "a<ESC>[31mb" -> 'a'$'\033''[31mb'. Any other name is as it is.
std::string quotedName(std::string_view name);

} // namespace brelk
