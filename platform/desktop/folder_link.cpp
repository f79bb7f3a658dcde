// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/folder_link.h"

#include "platform/desktop/url_opener.h"

#include <QFile>

namespace brelk {

// Turns the folder's bytes into a file URL for openUrl, and a refusal into a NoFileManager failure
// that carries the folder.
Status openInFileManager(const std::string& folder) {
    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(folder)));
    if (!openUrl(url)) {
        return Status::failure(failureOf(FailureKind::NoFileManager, folder));
    }
    return succeeded();
}

} // namespace brelk
