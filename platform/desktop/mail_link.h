#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace brelk {

// Opens a new message to address in the desktop's mail program; false when none took the link.
bool openMailLink(const QString& address);

// Replaces what opens links, so that tests need no mail program; an empty function restores the
// desktop's own.
void setUrlOpener(std::function<bool(const QUrl&)> opener);

} // namespace brelk
