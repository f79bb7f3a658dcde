// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

class QWidget;

namespace brelk {

// The frame a window gets so that all of it is on `available` (a screen less its panels): moved
// in as little as it takes, and made smaller only where it is larger than the screen, its title
// bar kept in sight first.
QRect fittedFrame(const QRect& frame, const QRect& available);

// Moves (and if need be shrinks) a window about to be shown so that it opens whole on the screen
// it is placed on: a large scale factor makes the design's place and size too big for a small
// screen. Before the window system has framed it, a title bar's height is allowed for.
void keepOnScreen(QWidget& window);

} // namespace brelk
