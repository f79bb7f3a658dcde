// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <stdexcept>
#include <string>

namespace brelk {

// An error that ends the running handler and is shown to the user, as the date conversion error.
class BrelkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shows an error's message; the default is a message box titled "Brelk". Tests replace it so
// that nothing blocks.
using ErrorPresenter = std::function<void(const QString& message)>;
void setErrorPresenter(ErrorPresenter presenter);
void presentError(const QString& message);

// Runs one event handler: an exception ends that handler only, its message is shown, and the
// event loop goes on.
template <class Handler> void guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        presentError(QString::fromUtf8(error.what()));
    }
}

} // namespace brelk
