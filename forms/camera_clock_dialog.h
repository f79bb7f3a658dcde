// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/clock_shift.h"

#include <QDialog>

class QSpinBox;
class QTimeEdit;

namespace brelk {

// "Часы камеры": the clock shift (± days, hours, minutes) and the hour the day begins, which a
// sort by date taken files by (ClockRules). Opened from the sort tab; what it shows on OK is
// rules().
class CameraClockDialog : public QDialog {
    Q_OBJECT
public:
    CameraClockDialog(const ClockRules& rules, QWidget* parent);
    ClockRules rules() const;

private:
    QSpinBox* days_;
    QSpinBox* hours_;
    QSpinBox* minutes_;
    QTimeEdit* dayStart_;
};

} // namespace brelk
