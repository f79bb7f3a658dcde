// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/window_placement.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace brelk {

namespace {

// What a window system usually draws around a window: used until it has told us.
constexpr QMargins kAssumedFrame(1, 30, 1, 1);

// With a lowest of 0 and a room of 1920, a length of 400 starting at 1800 moves to 1520, and a
// start of -50 moves to 0.
int fitted(int start, int length, int lowest, int room) {
    return std::max(lowest, std::min(start, lowest + room - length));
}

} // namespace

QRect fittedFrame(const QRect& frame, const QRect& available) {
    // Bounding the size first means the length never exceeds the room when the position is fitted.
    const QSize size = frame.size().boundedTo(available.size());
    return {QPoint(fitted(frame.x(), size.width(), available.x(), available.width()),
                   fitted(frame.y(), size.height(), available.y(), available.height())),
            size};
}

void keepOnScreen(QWidget& window) {
    const QRect inner = window.geometry();
    QRect frame = window.frameGeometry();
    // Equal rectangles mean that no frame is known yet.
    if (frame == inner) {
        frame = inner.marginsAdded(kAssumedFrame);
    }
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    // The centre may lie on no screen at all.
    if (screen == nullptr) {
        screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect placed = fittedFrame(frame, screen->availableGeometry());
    if (placed == frame) {
        return;
    }
    // resize() takes the size without the frame, so the frame's thickness, real or assumed, is
    // worked out here and taken off again. QRect's right() and bottom() are one short of the true
    // edge, but that cancels out in the differences.
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QSize size = placed.marginsRemoved(margins).size();
    if (size != inner.size()) {
        window.resize(size);
    }
    // move() places the frame's top left corner.
    window.move(placed.topLeft());
}

} // namespace brelk
