// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

namespace brelk {

// A titled group of exclusive options read by index, as the window's radio groups are.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent);

    int itemIndex() const;
    int count() const { return static_cast<int>(buttons_.buttons().size()); }
    void setItemIndex(int index);
    QRadioButton* item(int index) const;

private:
    QButtonGroup buttons_;
};

} // namespace brelk
