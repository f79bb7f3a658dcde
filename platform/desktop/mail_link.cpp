// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/mail_link.h"

namespace brelk {

// Builds a mailto link and leaves the opening to openUrl.
bool openMailLink(const QString& address) {
    return openUrl(QUrl(QStringLiteral("mailto:") + address));
}

} // namespace brelk
