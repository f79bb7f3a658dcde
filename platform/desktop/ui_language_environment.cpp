// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/ui_language_environment.h"

#include <algorithm>
#include <cstdlib>

namespace brelk {

namespace {

// Collects the language names in order of preference, LANGUAGE's entries before a single locale
// variable. An unset variable reads as empty, so the two cases are treated alike.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

std::vector<std::string> userUiLanguages() {
    std::vector<std::string> languages;
    // LANGUAGE is a list of preferences, "de_DE:en".
    const std::string list = variable("LANGUAGE");
    std::size_t start = 0;
    while (start < list.size()) {
        // The last entry has no colon after it, so npos is cut to the list's size: "de_DE:en"
        // gives 0 to 5, then 6 to 8.
        const std::size_t colon = std::min(list.find(':', start), list.size());
        if (colon > start) {
            languages.push_back(list.substr(start, colon - start));
        }
        start = colon + 1;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (std::string value = variable(name); !value.empty()) {
            languages.push_back(std::move(value));
            break;
        }
    }
    return languages;
}

} // namespace brelk
