// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A window's controls found by their object names, and things done to them, for the tests that
// drive the windows.
#include <QCoreApplication>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace brelk::testing {

// The child of `parent` named `name`; a name that is not there is a broken test, not a failed
// case, and ends the program.
template <class T> T* control(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("no control named %s", name);
    }
    return found;
}

template <class T> T* control(const QObject* parent, const char* name) {
    return control<T>(*parent, name);
}

// A caption as it reads: the "&" that marks its mnemonic is not drawn, "&&" is one "&".
inline QString shownCaption(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        shown += caption[i];
    }
    return shown;
}

// Drags `urls` onto the middle of `target` and drops them there, as a file manager does; whether
// the target accepted the drag and then the drop.
inline bool dropUrls(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPointF middle = QPointF(target->rect().center());
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace brelk::testing
