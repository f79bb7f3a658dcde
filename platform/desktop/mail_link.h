// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/desktop/url_opener.h"

#include <QString>

namespace brelk {

// Opens a new message to address in the desktop's mail program; false when none took the link.
bool openMailLink(const QString& address);

} // namespace brelk
