// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/results_table_model.h"

#include "platform/desktop/ui_text_translated.h"

#include <algorithm>

namespace brelk {

namespace {

QString textOf(const std::string& bytes) {
    // Names that are no UTF-8 show replacement characters; the list keeps their bytes.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

ResultsTableModel::ResultsTableModel(const ResultsList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list), shownRows_(list.rowCount() - 1) {}

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ResultsList::kColumns;
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    return textOf(list_.cell(index.column(), index.row() + 1));
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Horizontal && section >= 0 && section < ResultsList::kColumns) {
        return textOf(uiText({ResultsList::kHeaderContext, list_.cell(section, 0).c_str()}));
    }
    return {};
}

Qt::ItemFlags ResultsTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ResultsTableModel::sync() {
    const int wanted = list_.rowCount() - 1;
    if (wanted < shownRows_) {
        reload();
        return;
    }
    const int firstShown = shownRows_;
    if (wanted > shownRows_) {
        beginInsertRows({}, shownRows_, wanted - 1);
        shownRows_ = wanted;
        endInsertRows();
    }
    if (shownRows_ > 0) {
        // Of the rows already shown only the last may have been written since (the row being
        // filled); every other write to the list comes with a reload. Telling the view about
        // that row alone spares it a repaint of rows that did not change.
        emit dataChanged(index(std::max(firstShown - 1, 0), 0),
                         index(shownRows_ - 1, ResultsList::kColumns - 1));
    }
    emit headerDataChanged(Qt::Horizontal, 0, ResultsList::kColumns - 1);
}

void ResultsTableModel::reload() {
    beginResetModel();
    shownRows_ = list_.rowCount() - 1;
    endResetModel();
}

} // namespace brelk
