// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace brelk {

// Keeps `follower` enabled exactly when `leader` is, whichever code enables the leader: a
// button that acts on the same state ("Предпросмотр" beside "Сортировать").
class EnabledFollower : public QObject {
public:
    EnabledFollower(QWidget* leader, QWidget* follower) : QObject(leader), follower_(follower) {
        follower_->setEnabled(leader->isEnabled());
        leader->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            follower_->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        }
        return false;
    }

private:
    QWidget* follower_;
};

} // namespace brelk
