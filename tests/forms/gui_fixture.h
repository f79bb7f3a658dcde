#pragma once

// Shared set-up of the window tests: a fixed locale, every servicing point serviced, error
// boxes and failure boxes replaced by recorders so that nothing blocks.
#include "forms/error_guard.h"
#include "forms/main_form.h"
#include "forms/transfer_windows.h"
#include "platform/desktop/event_servicer.h"
#include "tests/support/files.h"
#include "tests/support/widgets.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTest>

#include <memory>

namespace brelk::testing {

struct Recorded {
    QStringList errors;
    QStringList failures;
};

inline std::unique_ptr<TForm1> makeMainWindow(Recorded& recorded) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EventServicer::setMinimumInterval(std::chrono::milliseconds(0));
    setErrorPresenter([&recorded](const QString& message) { recorded.errors << message; });
    auto form = std::make_unique<TForm1>();
    form->setTransferWindows(
        std::make_unique<TransferWindows>(form.get(), [&recorded](const QString& text) {
            recorded.failures << text;
            return FailureAnswer::KeepAsking;
        }));
    form->show();
    return form;
}

// Clicks a command's button ("Поиск", "Сортировать") and runs the command, which starts only
// after the click has been handled, as a call posted to the button. Nothing else is delivered
// first: a zero-time single shot a test posts beforehand runs inside the command's servicing.
inline void clickAndRun(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(button, QEvent::MetaCall);
}

} // namespace brelk::testing
