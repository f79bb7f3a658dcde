// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/question_box.h"

#include <QApplication>
#include <QMessageBox>

namespace brelk {

namespace {

// Only "Yes" counts as consent; dismissing the box is a no.
bool askWithMessageBox(const QString& question) {
    return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("Brelk"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void noticeWithMessageBox(const QString& text) {
    QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Brelk"), text);
}

// Returns a reference, so the setter assigns to the very object askQuestion calls. Being a local
// static, it is built with its default on first use, whatever the order of static initialisation.
QuestionPresenter& currentQuestion() {
    static QuestionPresenter presenter = askWithMessageBox;
    return presenter;
}

NoticePresenter& currentNotice() {
    static NoticePresenter presenter = noticeWithMessageBox;
    return presenter;
}

} // namespace

// An empty presenter restores the message box; stored as it is, it would make the next askQuestion
// throw std::bad_function_call.
void setQuestionPresenter(QuestionPresenter presenter) {
    currentQuestion() = presenter ? std::move(presenter) : QuestionPresenter(askWithMessageBox);
}

bool askQuestion(const QString& question) {
    return currentQuestion()(question);
}

void setNoticePresenter(NoticePresenter presenter) {
    currentNotice() = presenter ? std::move(presenter) : NoticePresenter(noticeWithMessageBox);
}

void showNotice(const QString& text) {
    currentNotice()(text);
}

} // namespace brelk
