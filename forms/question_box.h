// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace brelk {

// Asks a yes-or-no question; the default is a message box titled "Brelk" with "Да" and "Нет",
// "Нет" the default button. Tests replace it so that nothing blocks.
using QuestionPresenter = std::function<bool(const QString& question)>;
void setQuestionPresenter(QuestionPresenter presenter);
bool askQuestion(const QString& question);

// Says something that needs no answer (a message box with "OK"); tests replace it too.
using NoticePresenter = std::function<void(const QString& text)>;
void setNoticePresenter(NoticePresenter presenter);
void showNotice(const QString& text);

} // namespace brelk
