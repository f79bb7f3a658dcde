// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/collision_name.h"

#include "core/case_fold.h"
#include "core/utf8.h"
#include "core/windows_names.h"

#include <algorithm>

namespace brelk {

namespace {

// Length in bytes of the longest run of whole characters at the start of text that fits limit.
std::size_t wholeCharactersWithin(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t next = end;
        decodeUtf8(text, next);
        if (next > limit) {
            break;
        }
        end = next;
    }
    return end;
}

// front + marker + back, with front cut to fit maxBytes; empty when not one character of it fits.
std::optional<std::string> fitted(std::string_view front, const std::string& marker,
                                  std::string_view back, std::size_t maxBytes) {
    if (marker.size() + back.size() >= maxBytes) {
        return std::nullopt;
    }
    const std::size_t kept = wholeCharactersWithin(front, maxBytes - marker.size() - back.size());
    if (kept == 0) {
        return std::nullopt;
    }
    std::string result(front.substr(0, kept));
    result += marker;
    result += back;
    return result;
}

} // namespace

std::optional<std::string> collisionName(std::string_view name, unsigned number,
                                         std::size_t maxBytes) {
    if (name.empty()) {
        return std::nullopt;
    }
    // A leading dot starts a hidden name, not an extension.
    const std::size_t dot = name.rfind('.');
    const std::size_t stemEnd = (dot == std::string_view::npos || dot == 0) ? name.size() : dot;
    const std::string_view stem = name.substr(0, stemEnd);
    const std::string_view extension = name.substr(stemEnd);
    const std::string marker = number > 1 ? " (" + std::to_string(number) + ")" : std::string();

    if (stem.size() + marker.size() + extension.size() <= maxBytes) {
        std::string result(stem);
        result += marker;
        result += extension;
        return result;
    }
    if (auto keepingExtension = fitted(stem, marker, extension, maxBytes)) {
        return keepingExtension;
    }
    // An extension too long to keep is cut like the rest of the name.
    return fitted(name, marker, {}, maxBytes);
}

std::string collisionFamily(std::string_view name) {
    // A shortened candidate is within a few bytes of the folder's name limit (143 bytes on the
    // tightest disks), so both it and the name it came from are long.
    if (name.size() >= kLongName) {
        return "/"; // no name holds a slash: no short name's family
    }
    std::string safe = windowsSafeName(name.substr(0, std::min(name.find('.'), name.find(" ("))));
    // Windows drops a name's last dots and spaces, which windowsSafeName gives as "_".
    while (!safe.empty() && (safe.back() == '_' || safe.back() == ' ')) {
        safe.pop_back();
    }
    std::string family;
    for (std::size_t pos = 0; pos < safe.size();) {
        appendUtf8(family, foldCase(decodeUtf8(safe, pos)));
    }
    return family;
}

} // namespace brelk
