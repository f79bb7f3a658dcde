// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/sort_report_window.h"

#include "forms/error_guard.h"
#include "forms/named_control.h"
#include "platform/posix/saved_text.h"
#include "text/failure_text.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brelk {

// Shows a sort's report as read-only text that can be copied or saved. setReport keeps the
// report's bytes and puts a decoded copy in the text box; copying takes the decoded text, while
// saving writes the kept bytes, so a path that is no UTF-8 reaches the file unchanged. The place
// to save comes from a replaceable callable, a file dialog by default.
SortReportWindow::SortReportWindow(QWidget* parent)
    : QDialog(parent), askSavePath_([](QWidget* owner) {
          return QFileDialog::getSaveFileName(owner, tr("Сохранить отчёт"),
                                              tr("Отчёт о сортировке.txt"),
                                              tr("Текстовые файлы (*.txt)"));
      }) {
    setObjectName(QStringLiteral("SortReportWindow"));
    setWindowTitle(tr("Отчёт"));
    resize(640, 400);
    auto* layout = new QVBoxLayout(this);
    ReportText = named(new QPlainTextEdit(this), "ReportText");
    ReportText->setReadOnly(true);
    ReportText->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(ReportText);
    auto* buttons = new QHBoxLayout;
    CopyBut = named(new QPushButton(tr("Копировать"), this), "CopyBut");
    SaveBut = named(new QPushButton(tr("Сохранить…"), this), "SaveBut");
    CloseBut = named(new QPushButton(tr("Закрыть"), this), "CloseBut");
    buttons->addWidget(CopyBut);
    buttons->addWidget(SaveBut);
    buttons->addStretch(1);
    buttons->addWidget(CloseBut);
    layout->addLayout(buttons);
    // SaveButClick throws when the write fails, and an exception must not pass through Qt's signal
    // delivery, so the handlers run inside guarded.
    connect(CopyBut, &QPushButton::clicked, this, [this] { guarded([this] { CopyButClick(); }); });
    connect(SaveBut, &QPushButton::clicked, this, [this] { guarded([this] { SaveButClick(); }); });
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::close);
}

void SortReportWindow::setReport(const std::string& text) {
    report_ = text;
    // Shown decoded; a name that is no UTF-8 shows replacement characters.
    ReportText->setPlainText(QString::fromUtf8(text));
}

void SortReportWindow::CopyButClick() {
    QGuiApplication::clipboard()->setText(ReportText->toPlainText());
}

void SortReportWindow::SaveButClick() {
    const QString path = askSavePath_(this);
    // A cancelled dialog gives an empty path, which is no error.
    if (path.isEmpty()) {
        return;
    }
    // The path goes from Qt's text to the bytes the file system uses. The kept bytes are written
    // and not the box's text, where replacement characters have already taken the place of
    // undecodable ones.
    const Status saved = saveText(QFile::encodeName(path).toStdString(), report_);
    if (!saved) {
        throw BrelkError(failureText(saved.reason()));
    }
}

} // namespace brelk
