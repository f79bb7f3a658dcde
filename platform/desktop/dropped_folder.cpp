// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/dropped_folder.h"

#include <QList>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

namespace brelk {

std::optional<std::string> droppedFolder(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    // The link's own bytes: a name that is no UTF-8 would lose some as text.
    const std::string path =
        QByteArray::fromPercentEncoding(urls.front().path(QUrl::FullyEncoded).toLatin1())
            .toStdString();
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return path;
}

} // namespace brelk
