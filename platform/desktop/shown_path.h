// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"

#include <QString>

#include <string>

namespace brelk {

// The bytes on disk of a folder path that Qt shows as text. Qt holds names as text: a name whose
// bytes are no UTF-8 shows them as U+FFFD, and its text's UTF-8 names another folder, or none.
// Each such name is looked up among the folders beside it. The reason when a folder is missing or
// two folders show as the same text.
Result<std::string> diskPathOfShown(const QString& shownPath);

} // namespace brelk
