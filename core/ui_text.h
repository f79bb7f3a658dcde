// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Texts the user reads, marked where they are written (in Russian, the program's own language)
// and turned into the user's language only where they are shown: the layers below the windows
// must not call Qt. lupdate collects the markers (cmake/Translations.cmake names them).
#include <initializer_list>
#include <string>
#include <string_view>

namespace brelk {

// A text as written, and the context its translation is filed under. It may hold %1 ... %9,
// filled by fillPlaceholders, and %n, the count of a text with plural forms.
struct UiText {
    const char* context;
    const char* source;
};

// Replaces %1 ... %9 by the arguments' bytes in one pass from left to right: an argument is
// copied whole and never read for placeholders itself, so a file name that is no UTF-8 or holds
// "%2" stays as it is. A placeholder without an argument, and every other '%', stays as written.
std::string fillPlaceholders(std::string_view pattern,
                             std::initializer_list<std::string_view> arguments);

} // namespace brelk

// A text to translate where it is shown: BRELK_TR for one form, BRELK_TR_N for one with plural
// forms (chosen by a count, written as %n).
#define BRELK_TR(context, text) (::brelk::UiText{context, text})
#define BRELK_TR_N(context, text) (::brelk::UiText{context, text})
// A bare string literal, for tables of texts that are translated later under the same context.
#define BRELK_TR_NOOP(context, text) text
