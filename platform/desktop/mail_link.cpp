#include "platform/desktop/mail_link.h"

#include <QDesktopServices>

#include <utility>

namespace brelk {

namespace {

std::function<bool(const QUrl&)>& urlOpener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

} // namespace

bool openMailLink(const QString& address) {
    const QUrl link(QStringLiteral("mailto:") + address);
    const auto& opener = urlOpener();
    return opener ? opener(link) : QDesktopServices::openUrl(link);
}

void setUrlOpener(std::function<bool(const QUrl&)> opener) {
    urlOpener() = std::move(opener);
}

} // namespace brelk
