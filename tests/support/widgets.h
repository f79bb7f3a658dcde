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

} // namespace brelk::testing
