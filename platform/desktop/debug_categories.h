// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The debug lines of the rooms below the windows (core/debug_log.h) as Qt logging categories,
// off by default: QT_LOGGING_RULES="brelk.*.debug=true" turns them all on, or one by its name.
//
//   brelk.transfer  groups committed (files, disks, time), a sort stopped by a fatal failure
//   brelk.search    a search's walk ended (folders, files, time), a folder left unread
//   brelk.dates     date readers started, killed past their time limit or for a bad answer
//   brelk.journal   the journal's database still busy after its wait
#include "core/debug_log.h"

#include <QLoggingCategory>

namespace brelk {

Q_DECLARE_LOGGING_CATEGORY(lcTransfer)
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
Q_DECLARE_LOGGING_CATEGORY(lcDates)
Q_DECLARE_LOGGING_CATEGORY(lcJournal)

// While this lives, the process's debug lines go to the categories above. One at a time.
class QtDebugLines final : public DebugSink {
public:
    QtDebugLines();
    ~QtDebugLines() override;
    QtDebugLines(const QtDebugLines&) = delete;
    QtDebugLines& operator=(const QtDebugLines&) = delete;

    bool enabled(DebugArea area) const override;
    void write(DebugArea area, std::string_view line) override;
};

} // namespace brelk
