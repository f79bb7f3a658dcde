// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The base of the main window's tests: before each case the window as a first start makes it,
// its boxes recorded instead of shown (gui_fixture.h); after each case, gone. A test class with
// more to set up declares its own init() and cleanup() and calls these from them.
#include "tests/support/gui_fixture.h"

#include <QObject>

#include <memory>

namespace brelk::testing {

class GuiTest : public QObject {
    Q_OBJECT
protected:
    // The window's control named `name` (its object name), as a test or a screen reader finds it.
    template <class T> T* control(const char* name) const {
        return testing::control<T>(*form_, name);
    }
    // Another window's control, as testing::control() finds it.
    template <class T> static T* control(const QObject& parent, const char* name) {
        return testing::control<T>(parent, name);
    }
    template <class T> static T* control(const QObject* parent, const char* name) {
        return testing::control<T>(parent, name);
    }

    Recorded recorded_;
    std::unique_ptr<TForm1> form_;

protected slots:
    void init();
    void cleanup();
};

} // namespace brelk::testing
