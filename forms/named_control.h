// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace brelk {

// Gives a control its name as object name, so that tests and style sheets find it by the name
// the code uses.
template <class Widget> Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace brelk
