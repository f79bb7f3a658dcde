// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/results_list.h"

#include <QAbstractTableModel>

namespace brelk {

// Shows the results list in a table view: the list's row 0 is the header, its data rows are the
// model's rows. The view learns of rows written by a running scan only at sync(), in one batch.
class ResultsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultsTableModel(const ResultsList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Catches up with the list's row count and cell texts.
    void sync();
    // Starts over from the list as it is now (after a reset of the list).
    void reload();

private:
    const ResultsList& list_;
    int shownRows_ = 0;
};

} // namespace brelk
