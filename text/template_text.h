// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/path_template.h"

#include <optional>
#include <string>

namespace brelk {

// Why a template text is refused, in the user's language: the window's and the command line's
// alike.
std::string templateFaultText(TemplateError error);

// The templates a sort was made with, for its choices in the journal: ", папки «…», имена «…»"
// for the ones given; empty when neither is.
std::string templatesChoiceText(const std::optional<PathTemplate>& folders,
                                const std::optional<PathTemplate>& names);

} // namespace brelk
