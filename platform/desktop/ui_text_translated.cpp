// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/ui_text_translated.h"

#include <QCoreApplication>

namespace brelk {

std::string uiText(const UiText& text, std::initializer_list<std::string_view> arguments) {
    return uiText(text, -1, arguments);
}

std::string uiText(const UiText& text, int count,
                   std::initializer_list<std::string_view> arguments) {
    // Translated before filling: the names put in never pass through a QString.
    const QByteArray pattern =
        QCoreApplication::translate(text.context, text.source, nullptr, count).toUtf8();
    return fillPlaceholders(std::string_view(pattern.constData(), pattern.size()), arguments);
}

} // namespace brelk
