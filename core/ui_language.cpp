// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui_language.h"

namespace brelk {

UiLanguage chooseUiLanguage(const std::vector<std::string>& uiLanguages) {
    for (const std::string& entry : uiLanguages) {
        if (entry.empty()) {
            continue;
        }
        // The language is what comes before the territory, the encoding and the modifier.
        std::string language = entry.substr(0, entry.find_first_of("_-.@"));
        for (char& c : language) {
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return language == "ru" ? UiLanguage::Russian : UiLanguage::English;
    }
    return UiLanguage::English;
}

} // namespace brelk
