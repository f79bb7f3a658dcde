// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/transfer_windows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brelk {

namespace {

// Tracks one file transfer at a time and puts its progress, and any failure, in front of the
// person. begin() resets the state and starts a clock; progress() uses that clock to decide when
// the window is due, then moves the bar and runs events; end() hides the window, which is kept for
// the next file. A cancel arrives through the dialog's rejected signal, which sets a flag that
// progress() hands back to its caller. Failure boxes run on a separate flag that lasts across
// files until beginSort() sets it again.
constexpr int kBarSteps = 1000;

// "a/b.jpg" gives "b.jpg"; a path without a slash is returned whole.
QString lastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return QString::fromUtf8(slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace

TransferWindows::TransferWindows(QWidget* parent, FailureBox failureBox)
    : parent_(parent), failureBox_(std::move(failureBox)) {
    if (!failureBox_) {
        failureBox_ = [this](const QString& text) { return askWithMessageBox(text); };
    }
}

TransferWindows::~TransferWindows() {
    // The parent may have deleted the dialog already; the QPointer is then null and the delete
    // does nothing.
    delete window_.data();
}

void TransferWindows::begin(const std::string& source, std::uint64_t /*bytes*/) {
    fileName_ = lastComponent(source);
    cancelled_ = false;
    windowShown_ = false;
    sinceBegin_.start();
}

bool TransferWindows::progress(std::uint64_t doneBytes, std::uint64_t totalBytes) {
    // Once cancelled, the window stays away even if progress() is called again for the same file.
    if (!windowShown_ && !cancelled_ && sinceBegin_.elapsed() >= progressDelay_.count()) {
        showProgressWindow();
    }
    if (windowShown_) {
        // An empty file counts as complete, which also avoids dividing by zero; 1 of 4 bytes sets
        // the bar to 250.
        const double part = totalBytes == 0
                                ? 1.0
                                : static_cast<double>(doneBytes) / static_cast<double>(totalBytes);
        bar_->setValue(static_cast<int>(part * kBarSteps));
        // The cancel button only works while events run.
        QCoreApplication::processEvents();
    }
    // The rejected handler runs inside processEvents(), so a click handled there is already seen
    // by this return.
    return !cancelled_;
}

void TransferWindows::end() {
    if (window_ != nullptr) {
        window_->hide();
    }
    windowShown_ = false;
}

// Builds the dialog on first use, or again if its parent deleted it; label_ and bar_ belong to the
// dialog and are replaced with it.
void TransferWindows::showProgressWindow() {
    if (window_ == nullptr) {
        auto* window = new QDialog(parent_);
        window->setWindowTitle(QStringLiteral("Brelk"));
        window->setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(window);
        label_ = new QLabel(window);
        // A file name may hold characters that look like markup; they must be shown as they are.
        label_->setTextFormat(Qt::PlainText);
        bar_ = new QProgressBar(window);
        bar_->setRange(0, kBarSteps);
        auto* buttons = new QDialogButtonBox(window);
        buttons->addButton(QCoreApplication::translate("brelk::TransferWindows", "Отмена"),
                           QDialogButtonBox::RejectRole);
        layout->addWidget(label_);
        layout->addWidget(bar_);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
        // Escape and the window's close button cancel as well.
        QObject::connect(window, &QDialog::rejected, window, [this] {
            cancelled_ = true;
            // reject() has hidden the dialog, so progress() must stop updating it.
            windowShown_ = false;
        });
        window_ = window;
    }
    label_->setText(QCoreApplication::translate("brelk::TransferWindows", "Обработка файла «%1»…")
                        .arg(fileName_));
    bar_->setValue(0);
    window_->show();
    windowShown_ = true;
}

void TransferWindows::beginSort() {
    asking_ = true;
}

void TransferWindows::reportFailure(const std::string& source, const std::string& reason) {
    if (!asking_) {
        return;
    }
    // Both texts go into one arg() call: chained calls would replace a "%2" that is part of the
    // file's path.
    const QString text = QCoreApplication::translate("brelk::TransferWindows",
                                                     "Не удалось обработать файл\n%1\n\n%2")
                             .arg(QString::fromUtf8(source), QString::fromUtf8(reason));
    if (failureBox_(text) == FailureAnswer::StopAsking) {
        asking_ = false;
    }
}

FailureAnswer TransferWindows::askWithMessageBox(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Brelk"), text, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    auto* stopAsking = new QCheckBox(QCoreApplication::translate(
        "brelk::TransferWindows", "Больше не показывать в этой сортировке"));
    box.setCheckBox(stopAsking);
    box.exec();
    // The box owns the check box, so the tick is read before the box goes out of scope; it counts
    // however the box was closed.
    return stopAsking->isChecked() ? FailureAnswer::StopAsking : FailureAnswer::KeepAsking;
}

} // namespace brelk
