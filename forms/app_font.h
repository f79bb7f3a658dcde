// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QIcon>

namespace brelk {

// Tahoma where installed, else the system's sans serif. Sizes are in pixels because the windows
// are laid out in pixels.
QFont tahoma(int pixelSize, bool bold = false);

// The dialogs' base font: MS Sans Serif where installed, else the system's sans serif.
QFont msSansSerif(int pixelSize);

// The program's icon at 16, 32 and 64 px.
QIcon programIcon();

} // namespace brelk
