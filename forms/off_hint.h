// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <initializer_list>

namespace brelk {

// Shows `hint` (a line saying why a button is off) exactly while `shown()` holds, asked again
// whenever one of `watched` is enabled or disabled, whichever code does it.
class OffHint : public QObject {
public:
    OffHint(QWidget* hint, std::initializer_list<QWidget*> watched, std::function<bool()> shown)
        : QObject(hint), hint_(hint), shown_(std::move(shown)) {
        for (QWidget* widget : watched) {
            widget->installEventFilter(this);
        }
        update();
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            update();
        }
        return false;
    }

public:
    // Asks again, for a change that no enabling shows.
    void update() { hint_->setVisible(shown_()); }

private:
    QWidget* hint_;
    std::function<bool()> shown_;
};

} // namespace brelk
