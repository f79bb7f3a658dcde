// SPDX-License-Identifier: GPL-3.0-or-later
// The look shared by the windows: fonts with their fallback, the icon and the button glyphs.
#include "forms/app_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void glyphsAreSmallAndTransparent_data();
    void glyphsAreSmallAndTransparent();
    void programIconHasEachSize_data();
    void programIconHasEachSize();
    void fontsFallBackToTheSystemSans_data();
    void fontsFallBackToTheSystemSans();
};

void LookTest::glyphsAreSmallAndTransparent_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("find") << ":/glyphs/find.png";
    QTest::newRow("sort") << ":/glyphs/sort.png";
}

void LookTest::glyphsAreSmallAndTransparent() {
    QFETCH(QString, path);
    // Read before anything asks for the program icon: the resources must be there from the start.
    const QImage glyph(path);
    QVERIFY2(!glyph.isNull(), qPrintable(path));
    QCOMPARE(glyph.size(), QSize(16, 16));
    QVERIFY(glyph.hasAlphaChannel());
    QCOMPARE(qAlpha(glyph.pixel(0, 15)), 0);
}

void LookTest::programIconHasEachSize_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
    QTest::newRow("64") << 64;
}

void LookTest::programIconHasEachSize() {
    QFETCH(int, size);
    const QIcon icon = brelk::programIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));

    const QImage drawn(QStringLiteral(":/icons/brelk-%1.png").arg(size));
    QCOMPARE(drawn.size(), QSize(size, size));
    QVERIFY(drawn.hasAlphaChannel());
    // Transparent around the folder, opaque in the clock's face.
    QCOMPARE(qAlpha(drawn.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(drawn.pixel(size * 46 / 64, size * 45 / 64)), 255);
}

void LookTest::fontsFallBackToTheSystemSans_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::newRow("Tahoma") << "Tahoma" << 11 << false;
    QTest::newRow("Tahoma bold") << "Tahoma" << 11 << true;
    QTest::newRow("small Tahoma") << "Tahoma" << 9 << false;
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << 11 << false;
}

void LookTest::fontsFallBackToTheSystemSans() {
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(bool, bold);

    const QFont font = family == QStringLiteral("Tahoma") ? brelk::tahoma(pixels, bold)
                                                          : brelk::msSansSerif(pixels);

    const QStringList families = QFontDatabase::families();
    QString expected = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (families.contains(family, Qt::CaseInsensitive)) {
        expected = family;
    } else if (families.contains(QStringLiteral("Liberation Sans"))) {
        expected = QStringLiteral("Liberation Sans");
    }
    QCOMPARE(font.family(), expected);
    // The interface is Russian: the font in use must draw Cyrillic.
    QVERIFY(QFontMetrics(font).inFontUcs4(0x0416)); // Ж
    QCOMPARE(font.pixelSize(), pixels);
    QCOMPARE(font.bold(), bold);
    // The weight is part of the font even when not bold, so a bold parent does not pass it on.
    QVERIFY(font.resolveMask() & QFont::WeightResolved);
}

QTEST_MAIN(LookTest)
#include "test_look.moc"
