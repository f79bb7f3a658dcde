// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/debug_categories.h"

#include <QString>

namespace brelk {

// QtInfoMsg: debug lines are off unless a rule turns them on.
Q_LOGGING_CATEGORY(lcTransfer, "brelk.transfer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSearch, "brelk.search", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDates, "brelk.dates", QtInfoMsg)
Q_LOGGING_CATEGORY(lcJournal, "brelk.journal", QtInfoMsg)

namespace {

const QLoggingCategory& categoryOf(DebugArea area) {
    switch (area) {
    case DebugArea::Transfer:
        return lcTransfer();
    case DebugArea::Search:
        return lcSearch();
    case DebugArea::Dates:
        return lcDates();
    case DebugArea::Journal:
        break;
    }
    return lcJournal();
}

} // namespace

QtDebugLines::QtDebugLines() {
    setDebugSink(this);
}

QtDebugLines::~QtDebugLines() {
    setDebugSink(nullptr);
}

bool QtDebugLines::enabled(DebugArea area) const {
    return categoryOf(area).isDebugEnabled();
}

void QtDebugLines::write(DebugArea area, std::string_view line) {
    const QLoggingCategory& category = categoryOf(area);
    // A path that is no UTF-8 shows with replacement characters: these lines are read, not parsed.
    QMessageLogger().debug(category).noquote()
        << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

} // namespace brelk
