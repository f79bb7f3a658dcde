/*
 * Builds the path of Sort/ under the home folder, creating nothing.
 */
#include "platform/user_folders.h"

#include <QDir>

namespace brelk {

std::string defaultSortFolder() {
    return QFile::encodeName(QDir::homePath()).toStdString() + "/Sort/";
}

} // namespace brelk
