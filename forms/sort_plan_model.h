// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/sort_plan.h"

#include <QAbstractTableModel>

namespace brelk {

// The rows of a sort's preview as a table: the source, where it would go (or why it would
// fail), where the date it goes by came from, and what else there is to know of it (a twin
// skipped, no date taken).
class SortPlanModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Source, Destination, DateFrom, Note, kColumns };

    // A date source in words, as the column shows it: "EXIF", "имя файла"...; empty for None.
    static QString sourceText(DateSource source);

    SortPlanModel(const SortPlan& plan, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString note(const PlannedRow& row) const;

    const SortPlan& plan_;
};

} // namespace brelk
