// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/failure.h"
#include "forms/window_activity.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace brelk {

class EventServicer;
class SortJournal;
class SortJournalWindow;
struct MainWindowControls;

// The main window's ways into the sorts' journal: "Файл → Отменить последнюю сортировку",
// "Журнал сортировок…" and the undo they start, with the journal itself, opened at first use.
// Failures are thrown as BrelkError for the window's guard to show.
class JournalActions : public QObject {
public:
    // `window` is the parent of the journal's windows; `showReport` makes a text the one
    // "Отчёт" shows.
    JournalActions(QWidget& window, MainWindowControls& ui, EventServicer& servicer,
                   WindowActivity& activity, std::function<void(std::string)> showReport);

    // The journal; null when it can't be opened (problem() says why).
    SortJournal* journal();
    const Failure& problem() const { return *problem_; }
    // Takes the last sort that can be undone back.
    void undoLast();
    // Opens the journal's window, filled.
    void openWindow();
    // Fills the journal's window, if open, with the journal as it stands.
    void showSorts();
    // Takes sort `id` back, once the person agrees, with its progress shown; nothing while
    // another command runs.
    void undo(std::int64_t id);
    // Removes from the journal the sorts the stored retention rule lets go; `quiet`: after a
    // sort, nothing is told and a failure is returned in words for the status line.
    QString prune(bool quiet);

private:
    QWidget& window_;
    MainWindowControls& ui_;
    EventServicer& servicer_;
    WindowActivity& activity_;
    std::function<void(std::string)> showReport_;
    SortJournalWindow* journalWindow_ = nullptr;
    std::unique_ptr<SortJournal> journal_;
    std::optional<Failure> problem_;
};

} // namespace brelk
