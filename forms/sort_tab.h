// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_plan.h"
#include "commands/sort_summary.h"
#include "core/results_list.h"
#include "forms/window_activity.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace brelk {

class EjectOffer;
class EventServicer;
class JournalActions;
class SearchTab;
class SortJournal;
class TransferWindows;
struct DateSettings;
struct MainWindowControls;
struct SortPace;

// The sort tab's command, "Сортировать": sorts the window's list with the tab's choices,
// showing its pace and then its counts, and says before a move off a card what it will do.
// What the window around it does is asked through its hooks.
class SortTab : public QObject {
public:
    struct Hooks {
        std::function<void()> resetWindow;
        std::function<void(bool)> setListEditable;
        std::function<void(std::string)> showReport;
        std::function<void(std::chrono::steady_clock::time_point)> showElapsed;
        std::function<std::string()> destination; // the sort folder's bytes
        std::function<void(std::string)> setDestination;
        std::function<SortChoices()> choices;
        std::function<TransferWindows&()> transferWindows;
        EjectOffer* eject = nullptr; // "Извлечь карту после сортировки"
    };

    // `window` owns the tab.
    SortTab(QWidget& window, MainWindowControls& ui, ResultsList& list, const DateSettings& dates,
            EventServicer& servicer, WindowActivity& activity, JournalActions& journal,
            const SearchTab& search, Hooks hooks);

    // "Сортировать": nothing while another command runs.
    void sort();
    // A sort's counts in the status line: the parts that fit its lines, then "…" when some
    // don't (the whole in its tooltip and in "Отчёт").
    void showSummary(const SortSummary& summary, const QString& alsoTold = {});
    // A move takes the files off a card or stick for good: before one, the status says so,
    // with how many of the listed files are on such a disk; otherwise the idle status stays.
    void showMoveNotice();
    // "Открыть папку назначения": the last finished sort's.
    void openDestination();

private:
    class SortHostAdapter;
    // `sources`: the searched folders whose disks are ejected, when that was asked for.
    void showEnd(const std::vector<Failure>& unreadFolders,
                 const std::optional<std::vector<std::string>>& sources = std::nullopt);
    // Once every file is on disk: the sources' disks ejected off the window's thread, the
    // outcome after the summary; otherwise the summary says they were not.
    void ejectSources(const std::vector<std::string>& sources, const QString& alsoTold);
    void showPace(const SortPace& pace);
    // The tab's rule and levels in words, for the journal's list.
    QString choicesText() const;
    // The notice's text; empty for a copy, or with no listed file on a card or stick.
    QString moveNoticeText() const;
    // Back to where a sort that couldn't start leaves the tab.
    void notStarted();

    MainWindowControls& ui_;
    ResultsList& list_;
    const DateSettings& dates_;
    EventServicer& servicer_;
    WindowActivity& activity_;
    JournalActions& journal_;
    const SearchTab& search_;
    Hooks hooks_;
    SortSummary lastSort_;
    // The sort of the moment records itself here; null: it goes without a record.
    SortJournal* recordingJournal_ = nullptr;
    // Where the last finished sort put its files.
    std::string lastDestination_;
    // The move notice the status shows, while it does.
    QString moveNotice_;
    // The status while the disks are ejected: the outcome replaces only that.
    QString ejectingStatus_;
};

} // namespace brelk
