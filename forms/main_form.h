// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_plan.h"
#include "commands/sort_summary.h"
#include "core/date_text.h"
#include "core/results_list.h"
#include "core/sort_pace.h"
#include "forms/chosen_folder.h"
#include "platform/desktop/event_servicer.h"
#include "platform/journal/sort_journal.h"

#include <QMainWindow>
#include <QSet>

#include <chrono>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class QAction;
class QAbstractButton;

namespace brelk {

class RadioGroup;
class ResultsTableModel;
class TForm2;
class TAboutBox;
class TransferWindows;
class SortReportWindow;
class SortPreviewWindow;
class SortJournalWindow;

// The main window: the search tab, the sort tab, the results list and the menu. Controls carry
// their names as members and as object names.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The program's other two windows, made at start-up after this one.
    void setFolderDialog(TForm2* dialog) { Form2 = dialog; }
    void setAboutBox(TAboutBox* box) { AboutBox = box; }

    ResultsList& results() { return list_; }
    // Tests put in windows whose failure box never blocks.
    void setTransferWindows(std::unique_ptr<TransferWindows> windows);
    const DateSettings& dateSettings() const { return dates_; }

    // Folders chosen in the folder dialog: the edit shows the folder, and its bytes are kept
    // for as long as the edit's text is unchanged.
    void setSearchFolder(const std::string& bytes);
    void setSortFolder(const std::string& bytes);
    // The folder the search tab's (Edit2) and the sort tab's (Edit1) edit name, as bytes.
    std::string searchFolderBytes() const;
    std::string sortFolderBytes() const;

    // Handlers, public so that tests can drive them as a click would.
    void FormCreate();
    void ResetToIdle();
    void ShowElapsedTime(std::chrono::steady_clock::time_point start);
    void FindButClick();
    void Cancel1Click();
    void clearClick();
    void SortButClick();
    void Cancel2Click();
    void ReportButClick();
    void PreviewButClick();
    // A sort's counts in the status line: the parts that fit its two lines, then "…" when some
    // don't (the whole in its tooltip and in "Отчёт"); `alsoTold` after them, always whole.
    void showSortSummary(const SortSummary& summary, const QString& alsoTold = {});

    // The sort tab's choices as they stand.
    SortChoices sortChoices() const;
    void Select1Click();
    void N2Click();
    void N3Click();
    // "Файл → Отменить последнюю сортировку" and "Журнал сортировок…".
    void UndoLastSortClick();
    void SortJournalClick();
    // Takes the journal's sort `id` back, once the person agrees, with its progress shown.
    void undoSort(std::int64_t id);
    void OpenDestinationButClick();

    // The width a reset gives a grid column: the design's, with the date columns widened where
    // the locale's dates need it, and the path column widened by what the window is wider than
    // designed.
    int gridColumnWidth(int column) const;

    // Pushes rows written since the last servicing to the grid.
    void syncView();

    // Search tab.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QPushButton* Select1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* FindBut = nullptr;
    QPushButton* cancel1 = nullptr;
    QCheckBox* AddBox1 = nullptr;
    QToolButton* clear = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QLabel* StatusText1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label6 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QTableView* StringGrid1 = nullptr;
    // Sort tab.
    QWidget* TabSheet2 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QPushButton* Select2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* MonthChk = nullptr;
    QCheckBox* DayChk = nullptr;
    RadioGroup* RadioGroup1 = nullptr;
    RadioGroup* RadioGroup2 = nullptr;
    QCheckBox* SkipIdenticalChk = nullptr;
    // "Вид папок": how the date levels are named, with an example from today's date.
    QLabel* LayoutLabel = nullptr;
    QComboBox* LayoutBox = nullptr;
    QLabel* LayoutExample = nullptr;
    // Leaves out what cameras and desktops leave on a card beside the photos.
    QCheckBox* SkipClutterChk = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QLabel* Label4 = nullptr;
    QToolButton* SortBut = nullptr;
    QPushButton* Cancel2 = nullptr;
    // Shown once a sort has ended: opens the report of that sort.
    QPushButton* ReportBut = nullptr;
    // Enabled exactly when SortBut is: shows what the sort would do.
    QPushButton* PreviewBut = nullptr;
    // During a sort: "n из N", the rate and the time left. After it: a way to the destination.
    QLabel* PaceLabel = nullptr;
    // In PaceLabel's place while no sort runs and SortBut is off: a search comes first.
    QLabel* SortHint = nullptr;
    QPushButton* OpenDestinationBut = nullptr;
    // Window.
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* StaticText1 = nullptr;
    QMenu* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* UndoLastSortAction = nullptr;
    QAction* SortJournalAction = nullptr;

    TForm2* Form2 = nullptr;
    TAboutBox* AboutBox = nullptr;

signals:
    // The main window is closing: the program ends, its other windows close with it.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Opens whole on its screen, whatever the scale (window_placement.h).
    void showEvent(QShowEvent* event) override;

private:
    class ScanHostAdapter;
    class SortHostAdapter;

    void buildSearchTab();
    void buildSortTab();
    void buildWindow();
    void connectHandlers();
    void connectKeyboard();
    // Shows where a file of today would go with the levels and the layout chosen now.
    void showLayoutExample();
    void showPace(const SortPace& pace);
    void showCounter(int row);
    void flushCounter();
    void setStatusColour(const QColor& colour);
    // The controls that could rewrite the list: off while a sort reads it.
    void setListEditable(bool editable);
    // The last sort's counts in the status line, and its report at hand, with the folders the
    // search of its list could not read.
    void showSortEnd(const std::vector<Failure>& unreadFolders);
    // The report ReportBut opens from now on, shown at once where its window is open.
    void showReport(std::string text);
    // The sort tab's rule and levels in words, for the journal's list.
    QString choicesText() const;
    // The journal, opened at first use; null when it can't be (journalProblem_ says why).
    SortJournal* sortJournal();
    // Fills the journal window, if open, with the journal as it stands.
    void showJournal();
    // Removes from the journal the sorts the stored retention rule lets go; `quiet`: after a
    // sort, nothing is told and a failure is returned in words for the status line.
    QString pruneJournal(bool quiet);

    ResultsList list_;
    DateSettings dates_;
    ResultsTableModel* model_ = nullptr;
    EventServicer servicer_;
    std::unique_ptr<TransferWindows> transferWindows_;
    SortSummary lastSort_;
    SortReportWindow* reportWindow_ = nullptr;
    SortJournalWindow* journalWindow_ = nullptr;
    std::unique_ptr<SortJournal> journal_;
    std::optional<Failure> journalProblem_;
    // The sort of the moment records itself here; null: it goes without a record.
    SortJournal* recordingJournal_ = nullptr;
    bool undoRunning_ = false;
    // The report ReportBut shows: the last sort's, the last undo's, or the last search's when it
    // could not read some folders.
    std::string lastReport_;
    // The folders the searches that made the list could not read; gone with the list.
    std::vector<Failure> unreadFolders_;
    SortPreviewWindow* previewWindow_ = nullptr;
    int pendingCounter_ = -1;
    int dateColumnWidth_ = 0;
    int pathGrowth_ = 0; // what the path column gained with the window's width
    ChosenFolder searchFolder_;
    ChosenFolder sortFolder_;
    // Where the last finished sort put its files, for OpenDestinationBut.
    std::string lastDestination_;
    // Buttons whose command has been asked for and has not started yet.
    QSet<const QAbstractButton*> queuedCommands_;
};

} // namespace brelk
