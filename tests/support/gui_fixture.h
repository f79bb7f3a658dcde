// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared set-up of the window tests: a fixed locale, every servicing point serviced, error
// boxes and failure boxes replaced by recorders so that nothing blocks.
#include "forms/error_guard.h"
#include "forms/main_form.h"
#include "forms/question_box.h"
#include "forms/transfer_windows.h"
#include "platform/desktop/event_servicer.h"
#include "tests/support/files.h"
#include "tests/support/widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace brelk::testing {

struct Recorded {
    QStringList errors;
    QStringList failures;
    QStringList questions; // each answered "yes"
};

inline std::unique_ptr<TForm1> makeMainWindow(Recorded& recorded) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EventServicer::setMinimumInterval(std::chrono::milliseconds(0));
    setErrorPresenter([&recorded](const QString& message) { recorded.errors << message; });
    setQuestionPresenter([&recorded](const QString& question) {
        recorded.questions << question;
        return true;
    });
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

// Lists every file below `folder` in the window, as "Поиск" with the pattern "*.*" does.
inline void searchAll(TForm1& form, const std::string& folder) {
    control<QTabWidget>(form, "PageControl1")->setCurrentIndex(0);
    control<QLineEdit>(form, "Edit2")->setText(QString::fromStdString(folder));
    control<QComboBox>(form, "ComboBox1")->setEditText(QStringLiteral("*.*"));
    clickAndRun(control<QPushButton>(form, "FindBut"));
}

// Sorts the list into `base` with the sort tab's choices as they stand.
inline void sortInto(TForm1& form, const std::string& base) {
    control<QTabWidget>(form, "PageControl1")->setCurrentIndex(1);
    control<QLineEdit>(form, "Edit1")->setText(QString::fromStdString(base));
    clickAndRun(control<QToolButton>(form, "SortBut"));
}

} // namespace brelk::testing
