// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/ui_text_translated.h"

#include "platform/desktop/ui_language_translators.h"

#include <QCoreApplication>
#include <QTranslator>

namespace brelk {

std::string uiText(const UiText& text, std::initializer_list<std::string_view> arguments) {
    return uiText(text, -1, arguments);
}

namespace {

// %n as QCoreApplication::translate fills it.
QString withCount(QString pattern, int count) {
    return pattern.replace(QStringLiteral("%n"), QString::number(count));
}

// The text in the user's language, or in Russian with the form its count takes: a text no
// installed translation has comes back as written, in one form.
QString translated(const UiText& text, int count) {
    const QString installed =
        QCoreApplication::translate(text.context, text.source, nullptr, count);
    if (count < 0 || installed != withCount(QString::fromUtf8(text.source), count)) {
        return installed;
    }
    const QString russian =
        russianPluralForms().translate(text.context, text.source, nullptr, count);
    return russian.isEmpty() ? installed : withCount(russian, count);
}

} // namespace

std::string uiText(const UiText& text, int count,
                   std::initializer_list<std::string_view> arguments) {
    // Translated before filling: the names put in never pass through a QString.
    const QByteArray pattern = translated(text, count).toUtf8();
    return fillPlaceholders(std::string_view(pattern.constData(), pattern.size()), arguments);
}

} // namespace brelk
