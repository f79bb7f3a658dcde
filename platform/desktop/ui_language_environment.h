// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace brelk {

// The user's interface languages, first choice first, as the environment gives them: every entry
// of LANGUAGE, then the first of LC_ALL, LC_MESSAGES and LANG that is set.
std::vector<std::string> userUiLanguages();

} // namespace brelk
