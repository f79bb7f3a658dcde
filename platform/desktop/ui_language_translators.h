// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui_language.h"

#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include <memory>
#include <vector>

namespace brelk {

// The application's texts in one language while this lives; needs the application to exist.
// Russian, the language the program is written in, loads no program translation, only Qt's own
// Russian for its standard buttons and menus (the Russian plural forms are russianPluralForms(),
// which uiText takes itself); English loads the program's built-in translation
// and leaves Qt's texts as they are. A translation that can't be loaded is reported as a warning
// and the texts stay as written.
class InstalledTranslations {
public:
    explicit InstalledTranslations(
        UiLanguage language,
        const QString& qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    ~InstalledTranslations();
    InstalledTranslations(const InstalledTranslations&) = delete;
    InstalledTranslations& operator=(const InstalledTranslations&) = delete;

private:
    void install(const QString& name, const QString& folder);

    std::vector<std::unique_ptr<QTranslator>> translators_;
};

// The plural forms of the Russian texts that carry a count (translations/brelk_ru.ts, compiled
// in): the texts are written with one form, and Qt chooses among forms only in a translation.
// Loaded once, never installed, so it never stands before the user's language.
const QTranslator& russianPluralForms();

} // namespace brelk
