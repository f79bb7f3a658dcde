// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace brelk {

// "Отчёт": what the last sort did, and every file it failed with the reason, also the failures
// whose box the person had silenced. The report can be copied or saved as a text file.
class SortReportWindow : public QDialog {
    Q_OBJECT
public:
    // Asks where to save the report; an empty answer saves nothing. Tests answer without a
    // dialog.
    using SavePathAsker = std::function<QString(QWidget* parent)>;

    explicit SortReportWindow(QWidget* parent = nullptr);
    void setSavePathAsker(SavePathAsker ask) { askSavePath_ = std::move(ask); }

    // The report as plain text; paths in it are the files' own bytes.
    void setReport(const std::string& text);

    void CopyButClick();
    // Saves the report's bytes where the person says; a failure is shown as an error.
    void SaveButClick();

private:
    std::string report_;
    SavePathAsker askSavePath_;
    QPlainTextEdit* ReportText = nullptr;
    QPushButton* CopyBut = nullptr;
    QPushButton* SaveBut = nullptr;
    QPushButton* CloseBut = nullptr;
};

} // namespace brelk
