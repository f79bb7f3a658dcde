// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_plan.h"
#include "commands/sort_summary.h"
#include "core/date_text.h"
#include "core/results_list.h"
#include "core/sort_pace.h"
#include "forms/chosen_folder.h"
#include "forms/window_choices.h"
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

class DesignAnchors;
class OffHint;
class RadioGroup;
class ResultsTableModel;
class TForm2;
class TAboutBox;
class TransferWindows;
class SortReportWindow;
class SortPreviewWindow;
class SortJournalWindow;

// The main window: the search tab, the sort tab, the results list and the menu. Its controls are
// its own; tests and screen readers find them by their object names.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The program's other two windows, made at start-up after this one.
    void setFolderDialog(TForm2* dialog);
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
    // don't (the whole in its tooltip and in "Отчёт").
    void showSortSummary(const SortSummary& summary);

    // The sort tab's choices as they stand.
    SortChoices sortChoices() const;
    // Both tabs' choices, as values, and put back (window_choices.h).
    WindowChoices windowChoices() const;
    void applyWindowChoices(const WindowChoices& choices);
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

    // What the window runs: one command at a time, Idle between them. A command starts only
    // from Idle and the window is Idle again once it has returned, however it ended ("Отмена"
    // resets the controls at once, but the command is running until it has unwound).
    enum class Activity { Idle, Searching, Sorting, Undoing };
    Activity activity() const { return activity_; }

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
    // The window's controls (main_form_controls.h), named as their object names.
    struct Controls;
    class ActivityScope;

    void setActivity(Activity activity);

    void buildSearchTab();
    void buildSearchOptions(QWidget* middle);
    void buildSearchStatus(QWidget* middle);
    void buildResultsGrid();
    void buildSortTab();
    // Below the sort tab's folder group, in `rest`: the choices, the status, the buttons, the
    // pace and the hint, in this order (the order Tab goes through them).
    void buildSortChoices(QWidget* rest);
    void buildSortStatus(QWidget* rest);
    void buildSortButtons(QWidget* rest);
    void buildSortProgress(QWidget* rest);
    void sortToolTips();
    // What the sort tab's controls do with a window larger than designed.
    void anchorSortTab(QWidget* rest);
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

    std::unique_ptr<Controls> ui_;
    Activity activity_ = Activity::Idle;
    // Says why "Сортировать" is off; asked again when the activity changes.
    OffHint* sortHint_ = nullptr;
    DesignAnchors* sortAnchors_ = nullptr;
    TForm2* Form2 = nullptr;
    TAboutBox* AboutBox = nullptr;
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
