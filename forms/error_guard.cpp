// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/error_guard.h"

#include <QApplication>
#include <QMessageBox>

namespace brelk {

namespace {

// Sends error messages through one replaceable function, a modal message box until another is set.
void showMessageBox(const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Brelk"), message);
}

ErrorPresenter& currentPresenter() {
    static ErrorPresenter presenter = showMessageBox;
    return presenter;
}

} // namespace

void setErrorPresenter(ErrorPresenter presenter) {
    // An empty presenter brings the message box back, so presentError() has a function to call.
    currentPresenter() = presenter ? std::move(presenter) : ErrorPresenter(showMessageBox);
}

void presentError(const QString& message) {
    currentPresenter()(message);
}

} // namespace brelk
