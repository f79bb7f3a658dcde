// The sort command: "Сортировать" and "Отмена" of the second tab.
#include "forms/main_form.h"

#include "core/destination_rules.h"
#include "core/shorten_path.h"
#include "forms/error_guard.h"
#include "forms/radio_group.h"
#include "forms/stop_flag.h"
#include "platform/file_transfer.h"
#include "platform/transfer_windows.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace brelk {

void TForm1::SortButClick() {
    const auto start = std::chrono::steady_clock::now();
    SortBut->setEnabled(false);
    Cancel2->setEnabled(true);
    const int total = list_.rowCount();
    ProgressBar1->setMaximum(total);
    const std::string base = normaliseBase(Edit1->text().toStdString());
    Edit1->setText(QString::fromStdString(base));
    transferWindows_->beginSort();
    // Rows in a row often share a folder: it is made and opened once for them.
    DestinationFolders folders;
    std::string lastMadeFolder;
    // Moves onto another disk remove their sources in groups, after one sync; on every way out
    // of the sort (its end, "Отмена", an error) the group so far is finished.
    PendingRemovals pending;
    struct FinishMoves {
        TForm1& form;
        PendingRemovals& pending;
        ~FinishMoves() { form.removeMovedSources(pending); }
    } finishMoves{*this, pending};

    for (int row = 1; row < total; ++row) {
        servicer_.service();
        if (StopRequested) {
            return; // "Отмена" has already reset the window
        }
        ProgressBar1->setValue(row);
        const Result<std::string> folder =
            destinationFolder(base, list_, row, static_cast<SortRule>(RadioGroup1->itemIndex()),
                              MonthChk->isChecked(), DayChk->isChecked(), dates_);
        if (!folder) {
            throw BrelkError(folder.reason());
        }
        const Status made =
            folder.value() == lastMadeFolder ? succeeded() : ensureFolder(folder.value());
        // A copy: the transfer's window services events, and "clear" may rewrite the row.
        const std::string source = list_.cell(ResultsList::Path, row);
        Label4->setText(QString::fromStdString(ShortenPath(source, 100)));
        if (!made) {
            // The transfer would only say that the folder is missing; say why it is.
            transferWindows_->reportFailure(source, made.reason());
            continue;
        }
        lastMadeFolder = folder.value();
        if (!TransferFile(source, folder.value(), &folders, &pending)) {
            // The folder may have gone meanwhile: the next row makes and opens it afresh.
            lastMadeFolder.clear();
            folders.forget();
        }
        if (pending.due()) {
            removeMovedSources(pending);
        }
    }
    removeMovedSources(pending);
    ResetToIdle();
    ShowElapsedTime(start);
}

void TForm1::setTransferWindows(std::unique_ptr<TransferWindows> windows) {
    transferWindows_ = std::move(windows);
}

void TForm1::Cancel2Click() {
    StopRequested = true;
    ResetToIdle();
    ProgressBar1->setValue(0);
}

void TForm1::removeMovedSources(PendingRemovals& pending) {
    if (pending.empty()) {
        return;
    }
    for (const PendingRemovals::Failure& failure : pending.flush()) {
        transferWindows_->reportFailure(failure.source, failure.reason);
    }
}

bool TForm1::TransferFile(const std::string& source, const std::string& destinationFolder,
                          DestinationFolders* folders, PendingRemovals* pending) {
    const TransferMode mode =
        RadioGroup2->itemIndex() == 1 ? TransferMode::Move : TransferMode::Copy;
    const Result<std::string> moved =
        transferFile(source, destinationFolder, mode, transferWindows_.get(), folders, pending);
    if (!moved) {
        transferWindows_->reportFailure(source, moved.reason());
    }
    return moved.ok();
}

} // namespace brelk
