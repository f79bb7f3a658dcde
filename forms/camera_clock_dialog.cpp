// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/camera_clock_dialog.h"

#include "forms/named_control.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace brelk {

namespace {

// Shows a clock shift and a start of day in editable boxes and turns them back into ClockRules.
// The constructor splits the total minutes into days, hours and minutes, and rules() adds them up
// again. The rules passed in are not changed, so a caller that accepts the result has to read
// rules() after OK.
constexpr int kMinutesADay = 24 * 60;

// The range is symmetric, so each box can hold a negative part.
QSpinBox* spin(QWidget* parent, const char* name, int limit, const QString& suffix) {
    auto* box = named(new QSpinBox(parent), name);
    box->setRange(-limit, limit);
    box->setSuffix(suffix);
    return box;
}

} // namespace

CameraClockDialog::CameraClockDialog(const ClockRules& rules, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CameraClockDialog"));
    setWindowTitle(tr("Часы камеры"));
    days_ = spin(this, "ShiftDaysSpin", kMaxShiftMinutes / kMinutesADay, tr(" дн."));
    hours_ = spin(this, "ShiftHoursSpin", 23, tr(" ч"));
    minutes_ = spin(this, "ShiftMinutesSpin", 59, tr(" мин"));
    days_->setAccessibleName(tr("Сдвиг часов, дни"));
    hours_->setAccessibleName(tr("Сдвиг часов, часы"));
    minutes_->setAccessibleName(tr("Сдвиг часов, минуты"));
    // The parts of one shift share its sign: -1d2h is a day and two hours back.
    const int shift = std::clamp(rules.shiftMinutes, -kMaxShiftMinutes, kMaxShiftMinutes);
    // Division and remainder round toward zero in C++, which gives the parts their common sign:
    // -1530 minutes become -1 day, -1 hour and -30 minutes.
    days_->setValue(shift / kMinutesADay);
    hours_->setValue(shift % kMinutesADay / 60);
    minutes_->setValue(shift % 60);
    dayStart_ = named(new QTimeEdit(this), "DayStartEdit");
    dayStart_->setDisplayFormat(QStringLiteral("HH:mm"));
    // 270 becomes 04:30. QTime is valid only for 0 to 1439 minutes here.
    dayStart_->setTime(QTime(rules.dayStartMinutes / 60, rules.dayStartMinutes % 60));

    auto* shiftRow = new QHBoxLayout;
    shiftRow->addWidget(days_);
    shiftRow->addWidget(hours_);
    shiftRow->addWidget(minutes_);
    auto* form = new QFormLayout;
    auto* shiftLabel = named(new QLabel(tr("&Сдвиг часов:"), this), "ShiftLabel");
    // A label passed to addRow as a widget gets no buddy by itself; without this the "&" shortcut
    // would not put the focus on the days box.
    shiftLabel->setBuddy(days_);
    form->addRow(shiftLabel, shiftRow);
    auto* startLabel = named(new QLabel(tr("&День начинается в:"), this), "DayStartLabel");
    startLabel->setBuddy(dayStart_);
    form->addRow(startLabel, dayStart_);
    auto* note = named(new QLabel(tr("Только для сортировки по дате съёмки: камера, чьи часы "
                                     "спешат на час, исправляется сдвигом -1 ч; снимки ночи до "
                                     "начала дня остаются в дне вечера."),
                                  this),
                       "ClockNote");
    note->setWordWrap(true);
    auto* buttons =
        named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this),
              "ClockButtons");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

ClockRules CameraClockDialog::rules() const {
    ClockRules rules;
    // The user may mix signs: 1 day and -2 hours give 1320 minutes, which would show as 0 days and
    // 22 hours when loaded again.
    const int shift = days_->value() * kMinutesADay + hours_->value() * 60 + minutes_->value();
    // The boxes are limited one by one, not as a sum, so the sum is clamped too.
    rules.shiftMinutes = std::clamp(shift, -kMaxShiftMinutes, kMaxShiftMinutes);
    const QTime start = dayStart_->time();
    rules.dayStartMinutes = start.hour() * 60 + start.minute();
    return rules;
}

} // namespace brelk
