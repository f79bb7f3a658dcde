// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_plan.h"
#include "commands/sort_summary.h"
#include "core/clock_shift.h"
#include "core/date_text.h"
#include "core/results_list.h"
#include "core/sort_pace.h"
#include "forms/chosen_folder.h"
#include "forms/window_activity.h"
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
class EjectOffer;
class JournalActions;
class SearchTab;
class SortTab;
class OffHint;
struct MainWindowControls;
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

    // The handlers a test drives as a click or the window's own start would.
    void ResetToIdle();
    void ShowElapsedTime(std::chrono::steady_clock::time_point start);
    void FindButClick();
    void clearClick();
    void SortButClick();
    void N3Click();
    // "Файл → Отменить последнюю сортировку".
    void UndoLastSortClick();
    // A sort's counts in the status line: the parts that fit its lines, then "…" when some
    // don't (the whole in its tooltip and in "Отчёт"); `alsoTold` after them, always whole.
    void showSortSummary(const SortSummary& summary, const QString& alsoTold = {});

    // Both tabs' choices, as values, and put back (window_choices.h).
    WindowChoices windowChoices() const;
    void applyWindowChoices(const WindowChoices& choices);

    // Pushes rows written since the last servicing to the grid.
    void syncView();

    // What the window runs (window_activity.h).
    Activity activity() const { return activity_.now(); }

signals:
    // The main window is closing: the program ends, its other windows close with it.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Opens whole on its screen, whatever the scale (window_placement.h).
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void Cancel1Click();
    void Cancel2Click();
    void ReportButClick();
    void PreviewButClick();
    void Select1Click();
    void N2Click();
    // "Журнал сортировок…".
    void SortJournalClick();
    void OpenDestinationButClick();
    // The sort tab's choices as they stand.
    SortChoices sortChoices() const;
    // The width a reset gives a grid column: the design's, with the date columns widened where
    // the locale's dates need it, and the path column widened by what the window is wider than
    // designed.
    int gridColumnWidth(int column) const;

    void buildSearchTab();
    void buildSearchOptions(QWidget* middle);
    void buildSearchStatus(QWidget* middle);
    void buildResultsGrid();
    void buildSortTab();
    // Below the sort tab's folder group, in `rest`: the choices, the status, the buttons, the
    // pace and the hint, in this order (the order Tab goes through them).
    void buildSortChoices(QWidget* rest);
    void buildUndatedFolder(QWidget* rest);
    void buildSortStatus(QWidget* rest);
    void buildSortButtons(QWidget* rest);
    void buildSortProgress(QWidget* rest);
    void sortToolTips();
    // What the sort tab's controls do with a window larger than designed.
    void anchorSortTab(QWidget* rest);
    void buildWindow();
    void connectHandlers();
    void connectKeyboard();
    void connectUndatedFolder();
    void followUndatedChoice();
    // "Часы камеры…": the dialog, opened without waiting for it; its OK sets clock_.
    void ClockButClick();
    // The folder chosen for files without a date taken, checked; empty when none is chosen.
    std::string undatedFolder() const;
    // Shows where a file of today would go with the levels and the layout chosen now.
    void showLayoutExample();
    // "Свой шаблон…", the last item of "Вид папок": the template dialog, and the choices it
    // leaves (main_form_templates.cpp).
    void connectTemplates();
    void chooseTemplates();
    void followLayoutChoice();
    // Whether the folders and names go by the templates the dialog gave.
    bool templatesChosen() const;
    // The templates into `choices` when they are chosen; throws their refusal.
    void applyTemplates(SortChoices& choices) const;
    // The controls that could rewrite the list: off while a sort reads it.
    void setListEditable(bool editable);
    // The report ReportBut opens from now on, shown at once where its window is open.
    void showReport(std::string text);

    // The window's controls (main_form_controls.h), named as their object names.
    std::unique_ptr<MainWindowControls> ui_;
    WindowActivity activity_;
    // The menu's and the journal window's ways into the journal.
    JournalActions* journalActions_ = nullptr;
    // "Поиск" and its list.
    SearchTab* searchTab_ = nullptr;
    // "Сортировать", its pace, its counts and the move notice.
    SortTab* sortTab_ = nullptr;
    // Whether the search folder's disk can be ejected, and the eject after a sort.
    EjectOffer* ejectOffer_ = nullptr;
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
    SortReportWindow* reportWindow_ = nullptr;
    // The report ReportBut shows: the last sort's, the last undo's, or the last search's when it
    // could not read some folders.
    std::string lastReport_;
    SortPreviewWindow* previewWindow_ = nullptr;
    int dateColumnWidth_ = 0;
    int pathGrowth_ = 0; // what the path column gained with the window's width
    ChosenFolder searchFolder_;
    ChosenFolder sortFolder_;
    // "Часы камеры": the clock shift and the day's start of a sort by date taken.
    ClockRules clock_;
    // The templates the dialog last gave; none before its first OK.
    std::optional<TemplateTexts> templates_;
    // The layout item chosen last before "Свой шаблон…": the dialog's first text.
    int presetLayout_ = 0;
    // Buttons whose command has been asked for and has not started yet.
    QSet<const QAbstractButton*> queuedCommands_;
};

} // namespace brelk
