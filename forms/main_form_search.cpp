// The search command: "Поиск", "Отмена" and "clear" of the first tab.
#include "forms/main_form.h"

#include "commands/search_run.h"
#include "forms/results_table_model.h"
#include "forms/stop_flag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace brelk {

class TForm1::ScanHostAdapter : public ScanHost {
public:
    explicit ScanHostAdapter(TForm1& form) : form_(form) {}
    void serviceEvents() override { form_.servicer_.service(); }
    bool stopRequested() const override { return StopRequested; }
    bool appendMode() const override { return form_.AddBox1->isChecked(); }
    void showCounter(int row) override { form_.showCounter(row); }

private:
    TForm1& form_;
};

// The counter changes for every file; the label shows it at the next servicing, so that a
// million-file scan does not lay out a label a million times.
void TForm1::showCounter(int row) {
    pendingCounter_ = row;
}

void TForm1::flushCounter() {
    if (pendingCounter_ >= 0) {
        Label2->setText(tr("В списке: %1").arg(pendingCounter_));
        pendingCounter_ = -1;
    }
}

void TForm1::setStatusColour(const QColor& colour) {
    QPalette palette = StatusText1->palette();
    palette.setColor(QPalette::WindowText, colour);
    StatusText1->setPalette(palette);
}

void TForm1::FindButClick() {
    const auto start = std::chrono::steady_clock::now();
    StopRequested = false;
    if (!AddBox1->isChecked()) {
        ResetToIdle(); // the command appends to the list; a fresh search starts from a reset one
    }
    FindBut->setEnabled(false);
    cancel1->setEnabled(true);
    setStatusColour(QColor(0, 124, 249));
    StatusText1->setText(tr("Идет поиск..."));

    ScanHostAdapter host(*this);
    const Result<SearchSummary> searched =
        runSearch(searchFolderBytes(), ComboBox1->currentText().toStdString(), list_, dates_, host);
    // This window has always shown a folder it could not read as one without files: the list
    // is left empty and the search reads as finished, so the reason is not shown here.
    static_cast<void>(searched);
    flushCounter();

    setStatusColour(palette().color(QPalette::WindowText));
    StatusText1->setText(tr("Поиск завершен"));
    syncView();
    FindBut->setEnabled(true);
    cancel1->setEnabled(false);
    SortBut->setEnabled(true);
    if (StopRequested) {
        ResetToIdle();
    }
    ShowElapsedTime(start);
}

void TForm1::Cancel1Click() {
    StopRequested = true;
    ResetToIdle();
    ProgressBar1->setValue(0);
}

void TForm1::clearClick() {
    ResetToIdle();
}

} // namespace brelk
