// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers: extensions, elapsed-time texts and UTF-8 lengths.
#include "core/elapsed_time.h"
#include "core/file_extension.h"
#include "core/utf8.h"

#include <QTest>

// Runs three independent helpers over tables of input and expected output. Paths and texts are
// held as bytes, because a file name need not be valid UTF-8, while the elapsed times are compared
// as QString.
class TestTextHelpers : public QObject {
    Q_OBJECT
private slots:
    void extension_data();
    void extension();
    void elapsed_data();
    void elapsed();
    void utf8Length_data();
    void utf8Length();
};

void TestTextHelpers::extension_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << QByteArray("/a/photo.JPG") << QByteArray("JPG");
    QTest::newRow("two dots") << QByteArray("/a/archive.tar.gz") << QByteArray("gz");
    // A leading dot counts as the separator, so the whole rest of a hidden file's name is its
    // extension.
    QTest::newRow("dot name") << QByteArray("/a/.htaccess") << QByteArray("htaccess");
    QTest::newRow("trailing dot") << QByteArray("/a/name.") << QByteArray("");
    QTest::newRow("no extension") << QByteArray("/a/Makefile") << QByteArray("");
    // The search for a dot must stop at the last slash; otherwise "b/Makefile" would come out as
    // the extension.
    QTest::newRow("dot in a folder only") << QByteArray("/a.b/Makefile") << QByteArray("");
    QTest::newRow("Cyrillic") << QByteArray("/a/фото.жпг") << QByteArray("жпг");
}

void TestTextHelpers::extension() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, expected);
    const std::string full = path.toStdString();
    // The result is a view that owns no bytes, so the path is kept in a local string until the
    // comparison is done.
    const std::string_view ext = brelk::fileExtension(full);
    QCOMPARE(QByteArray(ext.data(), static_cast<qsizetype>(ext.size())), expected);
}

void TestTextHelpers::elapsed_data() {
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << ":"
                          << "00:00:00:000";
    // 67,250 ms = 1 min + 7 s + 250 ms; the last field has three digits, the others two.
    QTest::newRow("one minute 7.25 s") << qint64(67250) << ":"
                                       << "00:01:07:250";
    QTest::newRow("over midnight, 3 h") << qint64(3 * 3600000 + 5) << ":"
                                        << "03:00:00:005";
    // The hours are taken modulo 24: 25 h shows as 01, and no day is carried.
    QTest::newRow("25 hours wrap") << qint64(25 * 3600000) << ":"
                                   << "01:00:00:000";
    QTest::newRow("dot separator") << qint64(61001) << "."
                                   << "00.01.01.001";
    QTest::newRow("negative is zero") << qint64(-5) << ":"
                                      << "00:00:00:000";
}

void TestTextHelpers::elapsed() {
    QFETCH(qint64, milliseconds);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(brelk::formatElapsed(milliseconds, separator.toStdString())),
             expected);
}

void TestTextHelpers::utf8Length_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("ASCII") << QByteArray("abc") << 3;
    QTest::newRow("Cyrillic") << QByteArray("фото") << 4;
    // F4 announces four bytes, but EE does not continue it, so no sequence forms and each of the
    // three bytes counts as one.
    QTest::newRow("stray bytes count one each") << QByteArray("\xf4\xee\xf2") << 3;
    // D0 needs a second byte and the text ends: the letter and the lone lead byte make 2.
    QTest::newRow("truncated sequence") << QByteArray("a\xd0") << 2;
    // C0 AF would decode to a slash in a lax decoder; UTF-8 forbids the longer form, so the two
    // bytes count separately.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << 2;
    QTest::newRow("four-byte emoji") << QByteArray("\xf0\x9f\x93\xb7") << 1;
}

void TestTextHelpers::utf8Length() {
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    QCOMPARE(static_cast<int>(brelk::utf8Length(text.toStdString())), expected);
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "test_text_helpers.moc"
