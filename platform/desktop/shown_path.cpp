// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/shown_path.h"

#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace brelk {

namespace {

// The folders in parent whose names show as name.
std::vector<std::string> foldersShownAs(const std::string& parent, const QString& name) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(parent.c_str());
    // A parent that can't be opened gives an empty list, which diskPathOfShown reports as
    // NotFound.
    if (dir == nullptr) {
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info {};
        // A link to a folder is listed by the tree as a folder, so it is followed here too.
        if (QString::fromUtf8(entry->d_name) == name &&
            ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode)) {
            // Keeps the name's raw bytes, which the shown text has lost.
            found.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

Result<std::string> diskPathOfShown(const QString& shownPath) {
    // A path that isn't absolute is passed on as its UTF-8, with no lookup.
    if (!shownPath.startsWith(QLatin1Char('/'))) {
        return Result<std::string>::success(shownPath.toStdString());
    }
    std::string path;
    for (const QString& name : shownPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const std::string parent = path.empty() ? std::string("/") : path;
        // Without U+FFFD the text converts back to the same bytes, so no directory is read;
        // whether the folder exists isn't checked here.
        if (!name.contains(QChar::ReplacementCharacter)) {
            path += '/' + name.toStdString();
            continue;
        }
        const std::vector<std::string> found = foldersShownAs(parent, name);
        // Only a single match is certain: folders named "a" plus byte FE and "a" plus byte FF both
        // show as "a" and U+FFFD, which gives SeveralFolders.
        if (found.size() != 1) {
            const std::string shown = (QString::fromStdString(path) + '/' + name).toStdString();
            return Result<std::string>::failure(
                failureOf(found.empty() ? FailureKind::NotFound : FailureKind::SeveralFolders,
                          shown, FailureStep::ShownFolder));
        }
        path += '/' + found.front();
    }
    // "/" has no parts after the split, so the path is still empty here.
    return Result<std::string>::success(path.empty() ? std::string("/") : path);
}

} // namespace brelk
