// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/transfer/transfer_observer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace brelk {

// What the person answered to a failure box.
enum class FailureAnswer { KeepAsking, StopAsking };

// The windows a sort shows around its transfers: a progress window with a cancel button for a
// file that takes a while, and a box for each failure that the person may silence for the rest
// of the sort (thousands of unreadable files must not mean thousands of clicks).
class TransferWindows : public TransferObserver {
public:
    // Shows a failure's text and returns the answer. Tests pass one that never blocks.
    using FailureBox = std::function<FailureAnswer(const QString& text)>;

    explicit TransferWindows(QWidget* parent = nullptr, FailureBox failureBox = {});
    TransferWindows(const TransferWindows&) = delete;
    TransferWindows& operator=(const TransferWindows&) = delete;
    ~TransferWindows() override;

    void begin(const std::string& source, std::uint64_t bytes) override;
    bool progress(std::uint64_t doneBytes, std::uint64_t totalBytes) override;
    void end() override;

    // A new sort asks about failures again.
    void beginSort();
    // Tells the person that the file was not transferred and why, unless they said not to ask.
    void reportFailure(const std::string& source, const std::string& reason);

    // How long a file runs before its progress window appears; tests set zero.
    void setProgressDelay(std::chrono::milliseconds delay) { progressDelay_ = delay; }

private:
    void showProgressWindow();
    FailureAnswer askWithMessageBox(const QString& text);

    QWidget* parent_;
    FailureBox failureBox_;
    std::chrono::milliseconds progressDelay_{1000};
    QElapsedTimer sinceBegin_;
    QString fileName_;
    QPointer<QDialog> window_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    bool windowShown_ = false;
    bool cancelled_ = false;
    bool asking_ = true;
};

} // namespace brelk
