// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/card_clutter.h"

#include <algorithm>
#include <array>

namespace brelk {

namespace {

// Every name below is ASCII, so ASCII letters alone need folding: a byte of a longer UTF-8
// character never equals one of them.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

bool oneOf(std::string_view name, const auto& names) {
    return std::any_of(names.begin(), names.end(),
                       [name](std::string_view known) { return sameIgnoringCase(name, known); });
}

constexpr std::array<std::string_view, 4> kClutterFiles{".DS_Store", "Thumbs.db", "ehthumbs.db",
                                                        "desktop.ini"};
// Folders whose whole content is the system's, never a photo a camera took.
constexpr std::array<std::string_view, 5> kClutterFolders{
    ".Trashes", ".Spotlight-V100", ".fseventsd", ".TemporaryItems", "System Volume Information"};

} // namespace

bool isCardClutter(std::string_view path, char separator) {
    std::string_view parent; // the folder that holds the current component
    bool belowDcim = false;  // some folder above the current component is "DCIM"
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(separator, start);
        const std::string_view part = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos) {
            // The file's own name.
            if (part.size() > 2 && part.substr(0, 2) == "._") {
                return true;
            }
            if (oneOf(part, kClutterFiles)) {
                return true;
            }
            if (sameIgnoringCase(parent, "MISC") && sameIgnoringCase(part, "AUTPRINT.MRK")) {
                return true;
            }
            return belowDcim && part.size() > 4 &&
                   sameIgnoringCase(part.substr(part.size() - 4), ".CTG");
        }
        if (oneOf(part, kClutterFolders)) {
            return true;
        }
        belowDcim = belowDcim || sameIgnoringCase(part, "DCIM");
        parent = part;
        start = end + 1;
    }
}

} // namespace brelk
