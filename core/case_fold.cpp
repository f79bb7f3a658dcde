// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/case_fold.h"

#include "core/case_fold_table.h"

#include <algorithm>

namespace brelk {

// Folds ASCII by arithmetic and looks up other code points by binary search, which relies on the
// table being sorted by `from`.
std::uint32_t foldCase(std::uint32_t cp) {
    if (cp < 0x80) {
        return (cp >= 'A' && cp <= 'Z') ? cp + ('a' - 'A') : cp;
    }
    const CaseFoldPair* begin = kCaseFoldTable;
    const CaseFoldPair* end = kCaseFoldTable + kCaseFoldTableSize;
    const CaseFoldPair* found =
        std::lower_bound(begin, end, cp, [](const CaseFoldPair& pair, std::uint32_t value) {
            return pair.from < value;
        });
    // The search stops at the first entry not below `cp`, which may be a higher one.
    return (found != end && found->from == cp) ? found->to : cp;
}

} // namespace brelk
