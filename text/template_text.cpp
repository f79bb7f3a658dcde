// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/template_text.h"

#include "platform/desktop/ui_text_translated.h"

namespace brelk {

// Words template faults and a sort's chosen templates for display, holding no state. A fault maps
// to one fixed translated phrase, while None, or a value the switch doesn't name, leaves it and
// yields an empty string. The text of the choices instead takes each given template through
// templateText() and sets the result into a translated phrase.
std::string templateFaultText(TemplateError error) {
    switch (error) {
    case TemplateError::Unclosed:
        return uiText(BRELK_TR("brelk::TemplateText", "нет закрывающей «}»"));
    case TemplateError::StrayBrace:
        return uiText(BRELK_TR("brelk::TemplateText", "«}» без открывающей «{»"));
    case TemplateError::UnknownToken:
        return uiText(BRELK_TR("brelk::TemplateText", "неизвестное поле"));
    case TemplateError::BadWidth:
        return uiText(BRELK_TR("brelk::TemplateText", "неверная ширина"));
    case TemplateError::BadModifier:
        return uiText(BRELK_TR("brelk::TemplateText", "после «:» нужны ширина, lower или upper"));
    case TemplateError::Absolute:
        return uiText(BRELK_TR("brelk::TemplateText", "папки не могут начинаться с «/»"));
    case TemplateError::DotLevel:
        return uiText(BRELK_TR("brelk::TemplateText", "папка не может называться «.» или «..»"));
    case TemplateError::Separator:
        return uiText(BRELK_TR("brelk::TemplateText", "в имени файла не может быть «/»"));
    case TemplateError::MayBeEmpty:
        return uiText(BRELK_TR("brelk::TemplateText", "имя может оказаться пустым"));
    case TemplateError::None:
        break;
    }
    return {};
}

// Each template given adds its phrase with a leading comma, so the result is made to follow other
// text, not to stand alone. Folders come before names; with names only, the result is ", имена
// «…»".
std::string templatesChoiceText(const std::optional<PathTemplate>& folders,
                                const std::optional<PathTemplate>& names) {
    std::string text;
    if (folders) {
        text +=
            ", " + uiText(BRELK_TR("brelk::TemplateText", "папки «%1»"), {templateText(*folders)});
    }
    if (names) {
        text +=
            ", " + uiText(BRELK_TR("brelk::TemplateText", "имена «%1»"), {templateText(*names)});
    }
    return text;
}

} // namespace brelk
