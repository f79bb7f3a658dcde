// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <vector>

namespace brelk {

// Controls placed by the design's geometry that use what a window has grown beyond its design
// size: each follows the right or the bottom edge, or stretches with it. At the design size, or
// smaller, every control has its design geometry.
class DesignAnchors : public QObject {
public:
    enum Edge { FollowRight = 1, FollowBottom = 2, StretchRight = 4, StretchDown = 8 };

    // `growth`: what the window is larger than designed now, never negative. Asked again
    // whenever `container` is resized.
    DesignAnchors(QWidget* container, std::function<QSize()> growth)
        : QObject(container), growth_(std::move(growth)) {
        container->installEventFilter(this);
    }

    // `widget` keeps its geometry as of now for the design size.
    void add(QWidget* widget, int edges) { items_.push_back({widget, widget->geometry(), edges}); }

    void apply() {
        const QSize growth = growth_();
        for (const Item& item : items_) {
            QRect placed = item.design;
            placed.translate(item.edges & FollowRight ? growth.width() : 0,
                             item.edges & FollowBottom ? growth.height() : 0);
            placed.setWidth(placed.width() + (item.edges & StretchRight ? growth.width() : 0));
            placed.setHeight(placed.height() + (item.edges & StretchDown ? growth.height() : 0));
            item.widget->setGeometry(placed);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            apply();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Item {
        QWidget* widget;
        QRect design;
        int edges;
    };
    std::function<QSize()> growth_;
    std::vector<Item> items_;
};

} // namespace brelk
