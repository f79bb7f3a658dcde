#pragma once

// A window's control found by its object name, for the tests that drive the windows.
#include <QObject>
#include <QString>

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

} // namespace brelk::testing
