// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/user_folders.h"

#include <QDir>

namespace brelk {

std::string homeFolder() {
    // The variable's own bytes: a home folder whose name is no UTF-8 would lose them as text.
    std::string home = qgetenv("HOME").toStdString();
    if (home.empty() || home.front() != '/') {
        home = QFile::encodeName(QDir::homePath()).toStdString();
    }
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    return home;
}

std::string defaultSortFolder() {
    const std::string home = homeFolder();
    return (home == "/" ? std::string() : home) + "/Sort/";
}

} // namespace brelk
