// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/places.h"

#include "core/mount_table.h"
#include "platform/desktop/ui_text_translated.h"
#include "platform/desktop/user_folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <utility>

namespace brelk {

namespace {

// Gathers the places in a fixed order: home, then pictures, then the disks and shares in the order
// of the mount table. Folders from Qt are reduced to cleaned bytes before they are compared or
// stored, while mount points are taken as parsed. The table's path is held in one process-wide
// string, which tests may replace before userPlaces() is called.
std::string& mountTablePath() {
    static std::string path;
    return path;
}

std::string folderBytes(const QString& path) {
    return QFile::encodeName(QDir::cleanPath(path)).toStdString();
}

} // namespace

std::vector<Place> userPlaces() {
    std::vector<Place> places;
    const std::string home = homeFolder();
    places.push_back(
        {Place::Kind::Home, uiText(BRELK_TR("brelk::Places", "Домашняя папка")), home});
    // Without its own entry in user-dirs.dirs, "Pictures" is the home folder itself.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Compared as cleaned bytes, so a trailing slash alone doesn't make pictures look like a
    // folder apart from home.
    if (!pictures.isEmpty() && QDir(pictures).exists() && folderBytes(pictures) != home) {
        places.push_back({Place::Kind::Pictures, uiText(BRELK_TR("brelk::Places", "Изображения")),
                          folderBytes(pictures)});
    }
    const std::string& table = mountTablePath();
    // A table that can't be opened adds no disks; the places found so far are still returned.
    QFile mounts(QString::fromStdString(table.empty() ? "/proc/self/mountinfo" : table));
    // /proc files report no size: read to the end.
    if (mounts.open(QIODevice::ReadOnly)) {
        const QByteArray text = mounts.readAll();
        for (const MountEntry& entry : parseMountInfo(text.toStdString())) {
            // Mounts that userDiskKind gives no kind for are left out.
            if (const std::optional<DiskKind> kind = userDiskKind(entry)) {
                places.push_back(
                    {*kind == DiskKind::Network ? Place::Kind::Network : Place::Kind::Removable,
                     diskName(entry), entry.mountPoint});
            }
        }
    }
    return places;
}

void setMountTableForTests(std::string path) {
    mountTablePath() = std::move(path);
}

} // namespace brelk
