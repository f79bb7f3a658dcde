// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace brelk {

// How many sorts the journal keeps, and for how many days at least, as the settings say
// ($XDG_CONFIG_HOME/brelk/brelk.conf, [journal] keepSorts and keepDays); `defaults` where they
// say nothing usable (a count below 1, days below 0, not a number).
struct KeptSorts {
    int sorts = 0;
    int days = 0;
};
KeptSorts keptSortsSetting(KeptSorts defaults);

} // namespace brelk
