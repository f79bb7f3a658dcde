// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/wildcard.h"

#include "core/case_fold.h"
#include "core/utf8.h"

#include <algorithm>

namespace brelk {

namespace {

// Matches names against a pattern that is decoded and case-folded once, at construction, while
// each name is decoded and folded as it is compared. A pattern with ";" becomes a list of child
// patterns, and matches() then asks only those. Otherwise matches() tries the whole pattern and,
// if it ends in ".*", also the pattern without that tail.
constexpr std::uint32_t kStar = '*';
constexpr std::uint32_t kQuestion = '?';

std::vector<std::uint32_t> foldedCodePoints(std::string_view text) {
    std::vector<std::uint32_t> out;
    for (std::size_t pos = 0; pos < text.size();) {
        out.push_back(foldCase(decodeUtf8(text, pos)));
    }
    return out;
}

// An empty pattern gives false, so ".*", whose shortened form is empty, does not count as matching
// everything.
bool onlyStars(const std::vector<std::uint32_t>& pattern) {
    for (std::uint32_t cp : pattern) {
        if (cp != kStar) {
            return false;
        }
    }
    return !pattern.empty();
}

// The patterns between ";", without the spaces around them; empty ones left out.
std::vector<std::string_view> alternativesOf(std::string_view pattern) {
    std::vector<std::string_view> parts;
    while (true) {
        // With no ";" left, find gives npos; the clamp to size() lets the last part take the same
        // path as the others.
        const std::size_t end = std::min(pattern.find(';'), pattern.size());
        std::string_view part = pattern.substr(0, end);
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        while (!part.empty() && part.back() == ' ') {
            part.remove_suffix(1);
        }
        if (!part.empty()) {
            parts.push_back(part);
        }
        if (end == pattern.size()) {
            return parts;
        }
        pattern.remove_prefix(end + 1);
    }
}

} // namespace

WildcardPattern::WildcardPattern(std::string_view pattern) {
    if (pattern.find(';') != std::string_view::npos) {
        for (std::string_view part : alternativesOf(pattern)) {
            // A part holds no ";" any more, so the nesting is one level deep.
            alternatives_.emplace_back(part);
        }
        // When nothing but spaces stood between the ";", the text falls through and is read as one
        // literal pattern.
        if (!alternatives_.empty()) {
            return;
        }
    }
    pattern_ = foldedCodePoints(pattern);
    const std::size_t n = pattern_.size();
    // "a.*" keeps "a" as its second form, so it also matches a name without a dot.
    if (n >= 2 && pattern_[n - 1] == kStar && pattern_[n - 2] == '.') {
        hasDotStarTail_ = true;
        withoutDotStar_.assign(pattern_.begin(), pattern_.end() - 2);
    }
    matchesAll_ = onlyStars(pattern_) || (hasDotStarTail_ && onlyStars(withoutDotStar_));
}

bool WildcardPattern::matches(std::string_view name) const {
    if (!alternatives_.empty()) {
        return std::any_of(alternatives_.begin(), alternatives_.end(),
                           [name](const WildcardPattern& one) { return one.matches(name); });
    }
    if (matchesAll_) {
        return true;
    }
    return matchFrom(pattern_, name) || (hasDotStarTail_ && matchFrom(withoutDotStar_, name));
}

// Iterative matching with one backtrack point: linear for patterns with a single '*',
// never exponential.
bool WildcardPattern::matchFrom(const std::vector<std::uint32_t>& pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t pos = 0;
    bool haveStar = false;
    std::size_t starP = 0;
    std::size_t starPos = 0;
    while (pos < name.size()) {
        if (p < pattern.size() && pattern[p] == kStar) {
            haveStar = true;
            // The star first matches nothing; p and pos are remembered just behind it for later
            // retries.
            starP = ++p;
            starPos = pos;
            continue;
        }
        std::size_t next = pos;
        // Decoding moves a copy of pos, so a mismatch leaves pos where it was.
        const std::uint32_t cp = foldCase(decodeUtf8(name, next));
        if (p < pattern.size() && (pattern[p] == kQuestion || pattern[p] == cp)) {
            ++p;
            pos = next;
            continue;
        }
        if (!haveStar) {
            return false;
        }
        // Let the last '*' swallow one more character and retry from there.
        decodeUtf8(name, starPos);
        // "*ab" on "aab": 'b' fails at the second 'a', the star takes the first 'a', and "ab" then
        // matches from there.
        pos = starPos;
        p = starP;
    }
    // The name is used up, and stars left over may match nothing.
    while (p < pattern.size() && pattern[p] == kStar) {
        ++p;
    }
    return p == pattern.size();
}

} // namespace brelk
