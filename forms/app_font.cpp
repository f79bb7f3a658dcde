// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/app_font.h"

#include <QFontDatabase>
#include <QStringList>

// The resources are compiled into a static library: naming their initialiser is what links them
// into the program. Q_INIT_RESOURCE must be used outside any namespace.
static void linkResources() {
    Q_INIT_RESOURCE(brelk);
}

namespace brelk {

namespace {

// Liberation Sans (Arial's widths) stands in before the system's sans serif: DejaVu Sans is so
// much wider than Tahoma that captions laid out for Tahoma get cut.
QFont installedOrSans(const QString& family, int pixelSize, bool bold) {
    const QStringList installed = QFontDatabase::families();
    QString chosen = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (const QString& candidate : {family, QStringLiteral("Liberation Sans")}) {
        if (installed.contains(candidate, Qt::CaseInsensitive)) {
            chosen = candidate;
            break;
        }
    }
    QFont font(chosen);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    // Set even when false, so that a child keeps its weight inside a bold parent.
    font.setBold(bold);
    return font;
}

} // namespace

QFont tahoma(int pixelSize, bool bold) {
    return installedOrSans(QStringLiteral("Tahoma"), pixelSize, bold);
}

QFont msSansSerif(int pixelSize) {
    return installedOrSans(QStringLiteral("MS Sans Serif"), pixelSize, false);
}

QIcon programIcon() {
    linkResources();
    QIcon icon;
    for (const int size : {16, 32, 64}) {
        icon.addFile(QStringLiteral(":/icons/brelk-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace brelk
