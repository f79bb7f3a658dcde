// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/letter_case.h"

#include "core/case_fold.h"
#include "core/case_fold_table.h"
#include "core/utf8.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace brelk {

namespace {

// The capital of each small letter: the folding table read backwards, the first capital kept
// where several fold to one small letter (K and the Kelvin sign).
std::uint32_t upperCase(std::uint32_t cp) {
    if (cp < 0x80) {
        return (cp >= 'a' && cp <= 'z') ? cp - ('a' - 'A') : cp;
    }
    static const std::vector<CaseFoldPair> inverse = [] {
        std::vector<CaseFoldPair> pairs;
        pairs.reserve(kCaseFoldTableSize);
        for (std::size_t i = 0; i < kCaseFoldTableSize; ++i) {
            pairs.push_back({kCaseFoldTable[i].to, kCaseFoldTable[i].from});
        }
        std::stable_sort(
            pairs.begin(), pairs.end(),
            [](const CaseFoldPair& a, const CaseFoldPair& b) { return a.from < b.from; });
        return pairs;
    }();
    const auto found = std::lower_bound(
        inverse.begin(), inverse.end(), cp,
        [](const CaseFoldPair& pair, std::uint32_t value) { return pair.from < value; });
    return (found != inverse.end() && found->from == cp) ? found->to : cp;
}

} // namespace

std::string changeLetterCase(std::string_view text, bool upper) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::uint32_t cp = decodeUtf8(text, pos);
        // A stray byte (kRawByteBase + byte) maps to itself and is written back as that byte.
        appendUtf8(out, upper ? upperCase(cp) : foldCase(cp));
    }
    return out;
}

} // namespace brelk
