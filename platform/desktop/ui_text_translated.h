// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ui_text.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace brelk {

// A marked text in the user's language (the translation installed in the application; the text
// as written when there is none), as UTF-8, with %1 ... %9 filled by the arguments' bytes.
std::string uiText(const UiText& text, std::initializer_list<std::string_view> arguments = {});

// The same for a text with plural forms: the form for count, %n replaced by it.
std::string uiText(const UiText& text, int count,
                   std::initializer_list<std::string_view> arguments = {});

} // namespace brelk
