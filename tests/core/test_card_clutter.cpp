// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/card_clutter.h"

#include <QTest>

using namespace brelk;

// Checks which paths on a card isCardClutter reports as leftovers of systems and cameras and not
// as the user's files. The table pairs each kind of clutter with near misses, so that a rule made
// too wide fails as surely as one made too narrow. Paths travel as raw bytes from the rows to the
// call.
class TestCardClutter : public QObject {
    Q_OBJECT
private slots:
    void clutter_data();
    void clutter();
};

void TestCardClutter::clutter_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("clutter");
    QTest::newRow("a photo") << QByteArray("/media/card/DCIM/100CANON/IMG_0001.JPG") << false;
    QTest::newRow("resource fork")
        << QByteArray("/media/card/DCIM/100CANON/._IMG_0001.JPG") << true;
    QTest::newRow("resource fork of a folder") << QByteArray("/media/card/._DCIM") << true;
    // The prefix needs a name after it to count as a resource fork.
    QTest::newRow("a name that is just '._'") << QByteArray("/media/card/._") << false;
    QTest::newRow("dot and underscore inside") << QByteArray("/media/card/a._b.jpg") << false;
    QTest::newRow("folder index") << QByteArray("/media/card/.DS_Store") << true;
    QTest::newRow("folder index, other case") << QByteArray("/media/card/.ds_store") << true;
    QTest::newRow("thumbnail cache") << QByteArray("/media/card/DCIM/THUMBS.DB") << true;
    QTest::newRow("Vista's thumbnail cache") << QByteArray("/media/card/ehthumbs.db") << true;
    QTest::newRow("folder settings") << QByteArray("/media/card/Desktop.ini") << true;
    // The whole name has to match, not its beginning, or a user's photo would be taken for a
    // cache.
    QTest::newRow("a photo named like a cache") << QByteArray("/media/card/Thumbs.db.jpg") << false;
    // Here a folder decides: a file below it is clutter even when its own name is that of an
    // ordinary photo.
    QTest::newRow("in the Mac's trash")
        << QByteArray("/media/card/.Trashes/501/IMG_0001.JPG") << true;
    QTest::newRow("Spotlight's index")
        << QByteArray("/media/card/.Spotlight-V100/Store-V2/x/store.db") << true;
    QTest::newRow("file system events")
        << QByteArray("/media/card/.fseventsd/fseventsd-uuid") << true;
    QTest::newRow("Mac's temporaries") << QByteArray("/media/card/.TemporaryItems/f.jpg") << true;
    QTest::newRow("Windows' volume folder")
        << QByteArray("/media/card/System Volume Information/IndexerVolumeGuid") << true;
    QTest::newRow("Windows' volume folder, other case")
        << QByteArray("/media/card/SYSTEM VOLUME INFORMATION/WPSettings.dat") << true;
    // Without the leading dot it is a folder like others, and the photo in it has to be kept.
    QTest::newRow("a folder named like the trash's file")
        << QByteArray("/media/card/Trashes/IMG_0001.JPG") << false;
    QTest::newRow("print order") << QByteArray("/media/card/MISC/AUTPRINT.MRK") << true;
    QTest::newRow("print order, other case") << QByteArray("/media/card/misc/autprint.mrk") << true;
    // This name counts only together with its folder. The row after it shows the reverse: the
    // folder alone condemns nothing.
    QTest::newRow("print order's name elsewhere")
        << QByteArray("/media/card/notes/AUTPRINT.MRK") << false;
    QTest::newRow("another file in MISC") << QByteArray("/media/card/MISC/IMG_0001.JPG") << false;
    // The extension counts below DCIM, with another folder allowed in between; the same file under
    // "backup" is left alone.
    QTest::newRow("catalogue in DCIM") << QByteArray("/media/card/DCIM/CANONMSC/M0100.CTG") << true;
    QTest::newRow("catalogue, other case")
        << QByteArray("/media/card/dcim/canonmsc/m0100.ctg") << true;
    QTest::newRow("catalogue outside DCIM") << QByteArray("/media/card/backup/M0100.CTG") << false;
    // DCIM is the last part of this path, so it is a name and not a folder that holds something.
    QTest::newRow("a name that is DCIM") << QByteArray("/media/card/photos/DCIM") << false;
    QTest::newRow("just the extension in DCIM") << QByteArray("/media/card/DCIM/.CTG") << false;
    QTest::newRow("a relative name") << QByteArray(".DS_Store") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("no UTF-8") << QByteArray("/media/card/\xff\xfe.jpg") << false;
    // The first letter is Cyrillic, and \xd1\x85 is the Cyrillic letter that looks like an x.
    // Ignoring case must not go as far as matching such letters with Latin ones.
    QTest::newRow("Cyrillic look-alike") << QByteArray("/media/card/Т\xd1\x85umbs.db") << false;
}

void TestCardClutter::clutter() {
    QFETCH(QByteArray, path);
    QFETCH(bool, clutter);
    // Pointer and length are passed without a conversion to QString, which would replace the bytes
    // that are not UTF-8.
    QCOMPARE(
        isCardClutter(std::string_view(path.constData(), static_cast<std::size_t>(path.size()))),
        clutter);
}

QTEST_GUILESS_MAIN(TestCardClutter)
#include "test_card_clutter.moc"
