// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/journal_settings.h"

#include <QSettings>

namespace brelk {

namespace {

// Reads the journal's two limits from QSettings, each checked on its own, so an unusable value for
// one leaves the other in force.
int stored(const QSettings& settings, const char* key, int fallback, int least) {
    bool number = false;
    const int value = settings.value(QLatin1String(key)).toInt(&number);
    // With least 1, a stored 5 is kept, while 0, "abc" or a missing key gives the fallback.
    return number && value >= least ? value : fallback;
}

} // namespace

KeptSorts keptSortsSetting(KeptSorts defaults) {
    const QSettings settings(QStringLiteral("brelk"), QStringLiteral("brelk"));
    return {stored(settings, "journal/keepSorts", defaults.sorts, 1),
            stored(settings, "journal/keepDays", defaults.days, 0)};
}

} // namespace brelk
