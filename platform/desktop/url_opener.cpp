// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/url_opener.h"

#include <QDesktopServices>

#include <utility>

namespace brelk {

namespace {

std::function<bool(const QUrl&)>& urlOpener() {
    // Made empty on the first call, so that even code run during static initialization finds it
    // constructed.
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

} // namespace

bool openUrl(const QUrl& url) {
    const auto& opener = urlOpener();
    // An empty std::function throws when called, so it is tested first.
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void setUrlOpener(std::function<bool(const QUrl&)> opener) {
    urlOpener() = std::move(opener);
}

} // namespace brelk
