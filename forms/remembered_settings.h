// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace brelk {

class TForm1;

// The main window's choices kept between starts in QSettings ($XDG_CONFIG_HOME/brelk/brelk.conf):
// both folders (by their bytes), the pattern, the rule, the levels and their layout, copy or
// move, "Пропускать одинаковые", and where the window stood and how large it was. Without the
// file nothing changes: a first start is the program's own. A remembered place that is on no
// screen now (a monitor unplugged) is left aside, and so is a value the window can't show.
void restoreSettings(TForm1& form);
void saveSettings(const TForm1& form);

} // namespace brelk
