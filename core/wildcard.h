// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace brelk {

// A file-name pattern as the Windows directory search reads it: '*' is any run of characters,
// '?' any one character, letter case is ignored for every script, and a final ".*" may also
// match nothing, so "*.*" lists every name, also one without a dot. ";" separates patterns of
// which any may match ("*.jpg;*.mp4"); spaces around each are left out, empty ones ignored.
class WildcardPattern {
public:
    explicit WildcardPattern(std::string_view pattern);

    bool matches(std::string_view name) const;

private:
    static bool matchFrom(const std::vector<std::uint32_t>& pattern, std::string_view name);

    std::vector<std::uint32_t> pattern_;
    std::vector<std::uint32_t> withoutDotStar_; // empty unless the pattern ends with ".*"
    bool hasDotStarTail_ = false;
    bool matchesAll_ = false;
    std::vector<WildcardPattern> alternatives_; // the patterns between ";", when there are some
};

} // namespace brelk
