// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/failure.h"
#include "core/results_list.h"
#include "forms/window_activity.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QColor;
class QWidget;

namespace brelk {

class EventServicer;
struct DateSettings;
struct MainWindowControls;

// The search tab's command, "Поиск": fills the window's list and keeps the folders the searches
// that made it could not read, with the counter, the status and their colour. What the window
// around it does is asked through its hooks.
class SearchTab : public QObject {
public:
    struct Hooks {
        std::function<void()> resetWindow;   // a fresh list, as "clear" makes it
        std::function<std::string()> folder; // the search folder's bytes
        std::function<void(std::string)> showReport;
        std::function<void()> showList; // the rows written so far, in the grid
        std::function<void(std::chrono::steady_clock::time_point)> showElapsed;
        std::function<void()> searched; // the search has ended, its list shown
    };

    SearchTab(QWidget& window, MainWindowControls& ui, ResultsList& list, const DateSettings& dates,
              EventServicer& servicer, WindowActivity& activity, Hooks hooks);

    // "Поиск": nothing while another command runs.
    void search();
    // The tab's part of the window's reset: the status as on a first start, no count pending,
    // no folder unread.
    void reset();
    // Shows the count of the last servicing.
    void flushCounter();
    const std::vector<Failure>& unreadFolders() const { return unreadFolders_; }
    // The folders searched into the list, in their order; gone with the list.
    const std::vector<std::string>& searchedFolders() const { return searchedFolders_; }

private:
    class ScanHostAdapter;
    void setStatusColour(const QColor& colour);

    QWidget& window_;
    MainWindowControls& ui_;
    ResultsList& list_;
    const DateSettings& dates_;
    EventServicer& servicer_;
    WindowActivity& activity_;
    Hooks hooks_;
    // The folders the searches that made the list could not read; gone with the list.
    std::vector<Failure> unreadFolders_;
    std::vector<std::string> searchedFolders_;
    int pendingCounter_ = -1;
};

} // namespace brelk
