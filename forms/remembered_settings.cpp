// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/remembered_settings.h"

#include "forms/main_form.h"
#include "forms/radio_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <functional>
#include <memory>

namespace brelk {

namespace {

std::unique_ptr<QSettings> store() {
    // Native on Linux is the INI text of $XDG_CONFIG_HOME/brelk/brelk.conf.
    return std::make_unique<QSettings>(QStringLiteral("brelk"), QStringLiteral("brelk"));
}

void restoreIndex(const QSettings& settings, const char* key, int count,
                  const std::function<void(int)>& apply) {
    bool ok = false;
    const int index = settings.value(QLatin1String(key)).toInt(&ok);
    if (ok && index >= 0 && index < count) {
        apply(index);
    }
}

void restoreCheck(const QSettings& settings, const char* key, QCheckBox* box) {
    if (settings.contains(QLatin1String(key))) {
        box->setChecked(settings.value(QLatin1String(key)).toBool());
    }
}

// Whether the window's title bar would be on a screen: the rest may hang over an edge, as
// people leave windows, but the bar must be there to take it back.
bool titleBarOnAScreen(const QRect& frame) {
    const QRect bar(frame.topLeft(), QSize(frame.width(), 24));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(bar);
        if (shared.width() >= std::min(100, frame.width()) && shared.height() >= 12) {
            return true;
        }
    }
    return false;
}

} // namespace

void restoreSettings(TForm1& form) {
    const std::unique_ptr<QSettings> stored = store();
    const QSettings& settings = *stored;
    if (settings.contains(QStringLiteral("searchFolder"))) {
        form.setSearchFolder(
            settings.value(QStringLiteral("searchFolder")).toByteArray().toStdString());
    }
    if (settings.contains(QStringLiteral("sortFolder"))) {
        form.setSortFolder(
            settings.value(QStringLiteral("sortFolder")).toByteArray().toStdString());
    }
    if (settings.contains(QStringLiteral("pattern"))) {
        form.ComboBox1->setEditText(settings.value(QStringLiteral("pattern")).toString());
    }
    restoreIndex(settings, "rule", form.RadioGroup1->count(),
                 [&](int index) { form.RadioGroup1->setItemIndex(index); });
    restoreIndex(settings, "mode", form.RadioGroup2->count(),
                 [&](int index) { form.RadioGroup2->setItemIndex(index); });
    restoreIndex(settings, "layout", form.LayoutBox->count(),
                 [&](int index) { form.LayoutBox->setCurrentIndex(index); });
    restoreCheck(settings, "month", form.MonthChk);
    restoreCheck(settings, "day", form.DayChk);
    restoreCheck(settings, "skipIdentical", form.SkipIdenticalChk);
    restoreCheck(settings, "skipClutter", form.SkipClutterChk);
    const QSize size = settings.value(QStringLiteral("size")).toSize();
    if (size.isValid()) {
        form.resize(size.expandedTo(form.minimumSize()));
    }
    const QPoint place = settings.value(QStringLiteral("position"), QPoint(-1, -1)).toPoint();
    if (settings.contains(QStringLiteral("position")) &&
        titleBarOnAScreen(QRect(place, form.frameGeometry().size()))) {
        form.move(place);
    }
}

void saveSettings(const TForm1& form) {
    const std::unique_ptr<QSettings> stored = store();
    QSettings& settings = *stored;
    // The edit's own start text is no folder: left unchosen, it is not remembered.
    if (form.Edit2->text() != TForm1::tr("НЕ ВЫБРАНА")) {
        settings.setValue(QStringLiteral("searchFolder"),
                          QByteArray::fromStdString(form.searchFolderBytes()));
    }
    settings.setValue(QStringLiteral("sortFolder"),
                      QByteArray::fromStdString(form.sortFolderBytes()));
    settings.setValue(QStringLiteral("pattern"), form.ComboBox1->currentText());
    settings.setValue(QStringLiteral("rule"), form.RadioGroup1->itemIndex());
    settings.setValue(QStringLiteral("mode"), form.RadioGroup2->itemIndex());
    settings.setValue(QStringLiteral("layout"), form.LayoutBox->currentIndex());
    settings.setValue(QStringLiteral("month"), form.MonthChk->isChecked());
    settings.setValue(QStringLiteral("day"), form.DayChk->isChecked());
    settings.setValue(QStringLiteral("skipIdentical"), form.SkipIdenticalChk->isChecked());
    settings.setValue(QStringLiteral("skipClutter"), form.SkipClutterChk->isChecked());
    settings.setValue(QStringLiteral("position"), form.pos());
    settings.setValue(QStringLiteral("size"), form.size());
}

} // namespace brelk
