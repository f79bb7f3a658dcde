// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/ui_language_translators.h"

#include <QCoreApplication>
#include <QtGlobal>

// The translations are compiled into the static library; a static library's resources must be
// named to be linked in. Q_INIT_RESOURCE must be used outside any namespace.
static void initTranslationResources() {
    Q_INIT_RESOURCE(brelk_translations);
}

namespace brelk {

namespace {

// The resource folder cmake/Translations.cmake embeds the compiled translations in.
constexpr const char* kProgramTranslations = ":/i18n";

} // namespace

InstalledTranslations::InstalledTranslations(UiLanguage language, const QString& qtTranslations) {
    initTranslationResources();
    if (language == UiLanguage::Russian) {
        install(QStringLiteral("qtbase_ru"), qtTranslations);
    } else {
        install(QStringLiteral("brelk_en"), QString::fromLatin1(kProgramTranslations));
    }
}

InstalledTranslations::~InstalledTranslations() {
    for (const std::unique_ptr<QTranslator>& translator : translators_) {
        QCoreApplication::removeTranslator(translator.get());
    }
}

const QTranslator& russianPluralForms() {
    static const std::unique_ptr<QTranslator> forms = [] {
        initTranslationResources();
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QStringLiteral("brelk_ru"),
                              QString::fromLatin1(kProgramTranslations))) {
            qWarning("brelk: the Russian plural forms were not found in %s; a count's noun "
                     "stays in one form",
                     kProgramTranslations);
        }
        return translator;
    }();
    return *forms;
}

void InstalledTranslations::install(const QString& name, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator.get())) {
        qWarning("brelk: the translation %s was not found in %s; its texts stay untranslated",
                 qPrintable(name), qPrintable(folder));
        return;
    }
    translators_.push_back(std::move(translator));
}

} // namespace brelk
