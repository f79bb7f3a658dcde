// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/list_choice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QMetaObject>

namespace brelk {

void chooseBySelectionInList(QComboBox* box) {
    QItemSelectionModel* selection = box->view()->selectionModel();
    // The list's own ways of moving its highlight (the mouse over it, its keys, a press on it,
    // the box opening it) make the row current before they select it; a row selected that is not
    // the current one was picked from outside.
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, box,
                     [box, selection](const QItemSelection& selected) {
                         const QModelIndexList rows = selected.indexes();
                         if (rows.size() != 1 || rows.first() == selection->currentIndex()) {
                             return;
                         }
                         // Once the selecting call is over: the box selects in its list itself.
                         QMetaObject::invokeMethod(
                             box,
                             [box, row = rows.first().row()] {
                                 box->setCurrentIndex(row);
                                 box->hidePopup();
                             },
                             Qt::QueuedConnection);
                     });
}

} // namespace brelk
