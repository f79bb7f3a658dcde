// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/radio_group.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace brelk {

// Lays out a column of exclusive radio buttons whose ids in the button group are their positions
// in the item list, so choosing, reading and fetching a button all go by that one index.
RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(QStringLiteral("item%1").arg(i));
        buttons_.addButton(button, i);
        layout->addWidget(button);
    }
    layout->addStretch();
    setItemIndex(0);
}

int RadioGroup::itemIndex() const {
    // With no button checked, as in a group built from no items, this is -1.
    return buttons_.checkedId();
}

void RadioGroup::setItemIndex(int index) {
    // An index without a button leaves the present choice alone.
    if (QAbstractButton* button = buttons_.button(index)) {
        button->setChecked(true);
    }
}

QRadioButton* RadioGroup::item(int index) const {
    return static_cast<QRadioButton*>(buttons_.button(index));
}

} // namespace brelk
