// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace brelk {

enum class UiLanguage { Russian, English };

// The program's texts are written in Russian and translated into English. The user's first
// language decides ("ru", "ru_RU.UTF-8", "ru-UA" ... are Russian); any other, and none at all,
// gives English. Empty entries are passed over.
UiLanguage chooseUiLanguage(const std::vector<std::string>& uiLanguages);

} // namespace brelk
