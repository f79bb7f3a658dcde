// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/companions.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace brelk {

namespace {

constexpr std::array<std::string_view, 5> kSidecars{"xmp", "thm", "aae", "pp3", "dop"};
constexpr std::array<std::string_view, 23> kRaws{
    "cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "dng", "rw2", "orf", "raf",
    "pef", "srw", "x3f", "rwl", "3fr", "iiq", "erf", "mef", "mos", "mrw", "raw"};
constexpr std::array<std::string_view, 4> kLiveStills{"heic", "heif", "jpg", "jpeg"};
constexpr std::array<std::string_view, 2> kLiveVideos{"mov", "mp4"};
constexpr std::array<std::string_view, 2> kJpegs{"jpg", "jpeg"};

template <std::size_t N>
bool isOneOf(std::string_view ext, const std::array<std::string_view, N>& table) {
    return std::find(table.begin(), table.end(), ext) != table.end();
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

struct Name {
    std::string stem; // folder + '/' + the lowered name without its last extension
    std::string full; // folder + '/' + the lowered name
    std::string ext;  // the lowered last extension, without the dot
};

Name nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    Name name;
    name.full = path.substr(0, start) + asciiLower(std::string_view(path).substr(start));
    const std::size_t dot = name.full.rfind('.');
    // A name without a stem (".xmp") or without an extension pairs with nothing.
    if (dot != std::string::npos && dot > start && dot + 1 < name.full.size()) {
        name.stem = name.full.substr(0, dot);
        name.ext = name.full.substr(dot + 1);
    }
    return name;
}

// Which of two primaries sharing a stem a companion goes with: the lower rank.
int rankOf(std::string_view ext) {
    if (isOneOf(ext, kRaws)) {
        return 0;
    }
    if (isOneOf(ext, kLiveStills)) {
        return 1;
    }
    return 2;
}

// A name without its last extension; a name that begins with its only dot has none.
std::string_view stemOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

std::vector<CompanionOf> findCompanions(const std::vector<std::string>& paths) {
    std::vector<Name> names;
    names.reserve(paths.size());
    for (const std::string& path : paths) {
        names.push_back(nameOf(path));
    }
    // Sidecars are companions by their extension alone; the rest only beside a primary.
    const auto isSidecar = [&names](std::size_t i) { return isOneOf(names[i].ext, kSidecars); };
    std::unordered_map<std::string, std::size_t> rawByStem;
    std::unordered_map<std::string, std::size_t> stillByStem;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].ext.empty()) {
            continue;
        }
        if (isOneOf(names[i].ext, kRaws)) {
            rawByStem.emplace(names[i].stem, i);
        } else if (isOneOf(names[i].ext, kLiveStills)) {
            stillByStem.emplace(names[i].stem, i);
        }
    }
    std::vector<CompanionOf> out(paths.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Name& name = names[i];
        if (name.ext.empty() || isSidecar(i)) {
            continue;
        }
        if (isOneOf(name.ext, kJpegs)) {
            if (const auto raw = rawByStem.find(name.stem); raw != rawByStem.end()) {
                out[i] = {static_cast<int>(raw->second), CompanionKind::RawTwin};
            }
        } else if (isOneOf(name.ext, kLiveVideos)) {
            if (const auto still = stillByStem.find(name.stem); still != stillByStem.end()) {
                // A Live Photo's still may itself be a RAW's twin: the video goes with the RAW
                // then, so all three stay together.
                const auto raw = rawByStem.find(name.stem);
                const std::size_t primary = raw != rawByStem.end() ? raw->second : still->second;
                out[i] = {static_cast<int>(primary), CompanionKind::LiveVideo};
            }
        }
    }
    // The primaries a sidecar may go with: every file that is no companion, by full name and by
    // stem (the best ranked, then the first listed, where several share one).
    std::unordered_map<std::string, std::size_t> byFull;
    std::unordered_map<std::string, std::size_t> byStem;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (isSidecar(i) || out[i].primary >= 0) {
            continue;
        }
        byFull.emplace(names[i].full, i);
        if (names[i].ext.empty()) {
            continue;
        }
        const auto [found, added] = byStem.emplace(names[i].stem, i);
        if (!added && rankOf(names[i].ext) < rankOf(names[found->second].ext)) {
            found->second = i;
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!isSidecar(i)) {
            continue;
        }
        // NAME.EXT.xmp names its photo whole; NAME.xmp by its stem.
        if (const auto whole = byFull.find(names[i].stem); whole != byFull.end()) {
            out[i] = {static_cast<int>(whole->second), CompanionKind::Sidecar};
        } else if (const auto stem = byStem.find(names[i].stem); stem != byStem.end()) {
            out[i] = {static_cast<int>(stem->second), CompanionKind::Sidecar};
        }
    }
    return out;
}

std::optional<std::string> companionNameLike(std::string_view primary, std::string_view given,
                                             std::string_view companion) {
    const std::string_view stem = stemOf(primary);
    if (companion.size() <= stem.size() || companion[stem.size()] != '.' ||
        asciiLower(companion.substr(0, stem.size())) != asciiLower(stem)) {
        return std::nullopt;
    }
    if (given == primary) {
        return std::string(companion);
    }
    std::string like(stemOf(given));
    like += companion.substr(stem.size());
    return like;
}

} // namespace brelk
