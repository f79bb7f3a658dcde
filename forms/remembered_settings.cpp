// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/remembered_settings.h"

#include "forms/main_form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace brelk {

namespace {

// Carries the main window's choices between the form and a QSettings store, one key for each
// value. Restoring gathers what is stored into a WindowChoices, leaves the missing ones empty and
// hands the whole to the form, then sets size and position; saving writes the form's present
// choices under the same keys. The key strings are spelled out in both functions, so a key renamed
// in one alone would no longer come back.
std::unique_ptr<QSettings> store() {
    // Native on Linux is the INI text of $XDG_CONFIG_HOME/brelk/brelk.conf.
    return std::make_unique<QSettings>(QStringLiteral("brelk"), QStringLiteral("brelk"));
}

// A missing key and a text that is no number both fail toInt and give nullopt, so a stored 0 stays
// a real choice. The range is not checked here: a stored 99 is passed on as 99.
std::optional<int> storedIndex(const QSettings& settings, const char* key) {
    bool ok = false;
    const int index = settings.value(QLatin1String(key)).toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

// The key is looked for first because toBool of a missing value is false, which would look like a
// box the person had cleared.
std::optional<bool> storedCheck(const QSettings& settings, const char* key) {
    return settings.contains(QLatin1String(key))
               ? std::optional<bool>(settings.value(QLatin1String(key)).toBool())
               : std::nullopt;
}

// Read as bytes, not as text, so that a path that is not valid UTF-8 comes back unchanged.
std::optional<std::string> storedBytes(const QSettings& settings, const char* key) {
    return settings.contains(QLatin1String(key))
               ? std::optional<std::string>(
                     settings.value(QLatin1String(key)).toByteArray().toStdString())
               : std::nullopt;
}

// Whether the window's title bar would be on a screen: the rest may hang over an edge, as
// people leave windows, but the bar must be there to take it back.
bool titleBarOnAScreen(const QRect& frame) {
    // The bar is taken as the top 24 pixels of the frame, over its full width.
    const QRect bar(frame.topLeft(), QSize(frame.width(), 24));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(bar);
        // One screen alone must show enough of the bar; parts on two screens are not added up. On
        // a screen 1920 wide starting at 0, a 900-wide window at x = 1800 shares 120 pixels and
        // passes, at x = 1850 it shares 70 and fails. A window narrower than 100 must fit whole in
        // width, and half the bar's height must show.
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
    WindowChoices choices;
    choices.searchFolder = storedBytes(settings, "searchFolder");
    choices.sortFolder = storedBytes(settings, "sortFolder");
    if (settings.contains(QStringLiteral("pattern"))) {
        choices.pattern = settings.value(QStringLiteral("pattern")).toString();
    }
    choices.rule = storedIndex(settings, "rule");
    choices.mode = storedIndex(settings, "mode");
    choices.layout = storedIndex(settings, "layout");
    choices.month = storedCheck(settings, "month");
    choices.day = storedCheck(settings, "day");
    choices.skipIdentical = storedCheck(settings, "skipIdentical");
    choices.skipClutter = storedCheck(settings, "skipClutter");
    choices.skipSorted = storedCheck(settings, "skipSorted");
    choices.companions = storedCheck(settings, "companions");
    choices.undatedFolder = storedCheck(settings, "undatedFolder");
    choices.eject = storedCheck(settings, "eject");
    if (settings.contains(QStringLiteral("undatedName"))) {
        choices.undatedName = settings.value(QStringLiteral("undatedName")).toString();
    }
    if (settings.contains(QStringLiteral("clockShift"))) {
        choices.clockShift = settings.value(QStringLiteral("clockShift")).toString();
    }
    if (settings.contains(QStringLiteral("dayStart"))) {
        choices.dayStart = settings.value(QStringLiteral("dayStart")).toString();
    }
    // The two templates are taken only as a pair; one without the other leaves the choice empty.
    if (settings.contains(QStringLiteral("folderTemplate")) &&
        settings.contains(QStringLiteral("nameTemplate"))) {
        choices.templates =
            TemplateTexts{settings.value(QStringLiteral("folderTemplate")).toString(),
                          settings.value(QStringLiteral("nameTemplate")).toString()};
    }
    form.applyWindowChoices(choices);
    const QSize size = settings.value(QStringLiteral("size")).toSize();
    // Without a stored size toSize gives an invalid one, and the form keeps its own. A stored
    // 300x900 under a minimum of 640x480 becomes 640x900.
    if (size.isValid()) {
        form.resize(size.expandedTo(form.minimumSize()));
    }
    const QPoint place = settings.value(QStringLiteral("position"), QPoint(-1, -1)).toPoint();
    // The key is tested rather than the fallback compared, since (-1, -1) is also a position a
    // window can have. The check comes after the resize so that the frame is measured at its
    // restored size.
    if (settings.contains(QStringLiteral("position")) &&
        titleBarOnAScreen(QRect(place, form.frameGeometry().size()))) {
        form.move(place);
    }
}

void saveSettings(const TForm1& form) {
    // QSettings writes out what is pending when it is destroyed, here at the end of the function.
    const std::unique_ptr<QSettings> stored = store();
    QSettings& settings = *stored;
    const WindowChoices choices = form.windowChoices();
    // Left unchosen, the search folder is not remembered.
    if (choices.searchFolder) {
        settings.setValue(QStringLiteral("searchFolder"),
                          QByteArray::fromStdString(*choices.searchFolder));
    }
    // From here on value_or stores a plain default for an empty choice, so the next start reads an
    // explicit 0, false or empty text instead of a missing key.
    settings.setValue(QStringLiteral("sortFolder"),
                      QByteArray::fromStdString(choices.sortFolder.value_or(std::string())));
    settings.setValue(QStringLiteral("pattern"), choices.pattern.value_or(QString()));
    settings.setValue(QStringLiteral("rule"), choices.rule.value_or(0));
    settings.setValue(QStringLiteral("mode"), choices.mode.value_or(0));
    settings.setValue(QStringLiteral("layout"), choices.layout.value_or(0));
    settings.setValue(QStringLiteral("month"), choices.month.value_or(false));
    settings.setValue(QStringLiteral("day"), choices.day.value_or(false));
    settings.setValue(QStringLiteral("skipIdentical"), choices.skipIdentical.value_or(false));
    settings.setValue(QStringLiteral("skipClutter"), choices.skipClutter.value_or(false));
    settings.setValue(QStringLiteral("skipSorted"), choices.skipSorted.value_or(false));
    settings.setValue(QStringLiteral("companions"), choices.companions.value_or(false));
    settings.setValue(QStringLiteral("undatedFolder"), choices.undatedFolder.value_or(false));
    settings.setValue(QStringLiteral("eject"), choices.eject.value_or(false));
    if (choices.undatedName) {
        settings.setValue(QStringLiteral("undatedName"), *choices.undatedName);
    }
    settings.setValue(QStringLiteral("clockShift"), choices.clockShift.value_or(QString()));
    settings.setValue(QStringLiteral("dayStart"), choices.dayStart.value_or(QString()));
    // Kept also while a preset is chosen: the dialog opens with them again.
    if (choices.templates) {
        settings.setValue(QStringLiteral("folderTemplate"), choices.templates->folders);
        settings.setValue(QStringLiteral("nameTemplate"), choices.templates->names);
    }
    // pos() counts the window frame and size() leaves it out, just as move() and resize() do when
    // these values are restored.
    settings.setValue(QStringLiteral("position"), form.pos());
    settings.setValue(QStringLiteral("size"), form.size());
}

} // namespace brelk
