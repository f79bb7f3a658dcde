// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

#include <functional>

namespace brelk {

// Opens a link with the desktop's program for it (mail, file manager); false when none took it.
bool openUrl(const QUrl& url);

// Replaces what opens links, so that tests need no mail program or file manager; an empty
// function restores the desktop's own.
void setUrlOpener(std::function<bool(const QUrl&)> opener);

} // namespace brelk
