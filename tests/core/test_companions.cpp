// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/companions.h"

#include <QTest>

using namespace brelk;

// Checks how files listed together are tied to a primary photo, RAW or video, and how a companion
// is renamed when its primary gets a new name. Each check is a pair of slots: Qt Test runs the
// slot once per row of the table that its _data slot fills, and QFETCH reads the columns by name.
// The first pair passes a whole list of paths to findCompanions and compares a short code per
// path; the second passes three names to companionNameLike. Rows share no state and work on plain
// strings, so the test creates no files.
class TestCompanions : public QObject {
    Q_OBJECT
private slots:
    void companions_data();
    void companions();
    void nameLike_data();
    void nameLike();
};

// `files`: paths listed; `expected`: for each, "-" (on its own) or the index of its primary and
// the kind (s: sidecar, l: Live Photo video, r: RAW's JPEG twin), e.g. "0s".
void TestCompanions::companions_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");
    const QString d = QStringLiteral("/card/DCIM/100CANON/");
    QTest::newRow("sidecar by stem")
        << QStringList{d + "IMG_0003.JPG", d + "IMG_0003.xmp"} << QStringList{"-", "0s"};
    // The sidecar comes first here, so its index points forward: pairing must not depend on the
    // order of the list.
    QTest::newRow("sidecar by the whole name")
        << QStringList{d + "IMG_0005.JPG.xmp", d + "IMG_0005.JPG"} << QStringList{"1s", "-"};
    QTest::newRow("sidecar's case differs")
        << QStringList{d + "img_0003.jpg", d + "IMG_0003.XMP"} << QStringList{"-", "0s"};
    // THM, aae and Xmp match the stem "A", while pp3 and dop follow the whole name "A.CR2"; all
    // five point to index 0.
    QTest::newRow("every sidecar extension")
        << QStringList{d + "A.CR2",     d + "A.THM",     d + "A.aae",
                       d + "A.CR2.pp3", d + "A.CR2.dop", d + "A.Xmp"}
        << QStringList{"-", "0s", "0s", "0s", "0s", "0s"};
    // The RAW is the primary even when its JPEG is listed first.
    QTest::newRow("RAW and its JPEG twin")
        << QStringList{d + "P1000001.JPG", d + "P1000001.RW2"} << QStringList{"1r", "-"};
    QTest::newRow("RAW twins of several makes")
        << QStringList{d + "a.NEF", d + "a.jpg", d + "b.ARW", d + "b.JPEG", d + "c.DNG",
                       d + "c.JPG", d + "e.ORF", d + "e.JPG", d + "f.RAF",  d + "f.jpg"}
        << QStringList{"-", "0r", "-", "2r", "-", "4r", "-", "6r", "-", "8r"};
    QTest::newRow("Live Photo") << QStringList{d + "IMG_1.HEIC", d + "IMG_1.MOV", d + "IMG_1.AAE"}
                                << QStringList{"-", "0l", "0s"};
    QTest::newRow("Live Photo from a JPEG")
        << QStringList{d + "IMG_2.mp4", d + "IMG_2.jpg"} << QStringList{"1l", "-"};
    // With no photo of that stem the video is a primary itself, and can have a sidecar.
    QTest::newRow("a video on its own")
        << QStringList{d + "MVI_0001.MOV", d + "MVI_0001.THM"} << QStringList{"-", "0s"};
    // X.xmp fits the stem of both photos. It must point straight to the RAW at 2, not to the JPEG
    // at 0, which is a companion itself: an index leads to a primary, without chains.
    QTest::newRow("a sidecar goes with the RAW, not its twin")
        << QStringList{d + "X.JPG", d + "X.xmp", d + "X.CR2"} << QStringList{"2r", "2s", "-"};
    QTest::newRow("RAW, twin and Live video stay together")
        << QStringList{d + "Y.DNG", d + "Y.JPG", d + "Y.MOV"} << QStringList{"-", "0r", "0l"};
    QTest::newRow("a sidecar without its photo")
        << QStringList{d + "IMG_0009.xmp", d + "IMG_0010.JPG"} << QStringList{"-", "-"};
    // "a.xmp.xmp" is "a.xmp" plus a sidecar extension, but a sidecar can't serve as a primary.
    QTest::newRow("a sidecar of a sidecar goes on its own")
        << QStringList{d + "a.xmp", d + "a.xmp.xmp"} << QStringList{"-", "-"};
    // All four share the stem "IMG"; only the folder separates them into the pairs 0 with 3 and 1
    // with 2.
    QTest::newRow("only in the same folder")
        << QStringList{"/card/A/IMG.JPG", "/card/B/IMG.xmp", "/card/B/IMG.CR2", "/card/A/IMG.CR2"}
        << QStringList{"3r", "2s", "-", "-"};
    // Stems must be equal, not just begin alike: "IMG_00031" is longer than "IMG_0003", and the
    // stem of "IMG_0003.JPG.JPG" is "IMG_0003.JPG".
    QTest::newRow("a stem that is only the start of a name")
        << QStringList{d + "IMG_00031.JPG", d + "IMG_0003.xmp", d + "IMG_0003.JPG.JPG"}
        << QStringList{"-", "-", "-"};
    // ".xmp" has an empty stem and pairs with nothing. "IMG.xmp" goes with "IMG" at 1, not with
    // "IMG." at 2.
    QTest::newRow("no stem or no extension; a name without one has its sidecar")
        << QStringList{d + ".xmp", d + "IMG", d + "IMG.", d + "IMG.xmp"}
        << QStringList{"-", "-", "-", "1s"};
    // The video fits the stem of both pictures and goes with the JPEG.
    QTest::newRow("a photo that is not a twin")
        << QStringList{d + "IMG.JPG", d + "IMG.PNG", d + "IMG.MOV"} << QStringList{"-", "-", "0l"};
    // Latin names pair whatever their case, as in the img_0003 row above, but "фото" and "Фото"
    // count as different stems.
    QTest::newRow("Cyrillic names pair in the same case")
        << QStringList{d + "Фото.JPG", d + "Фото.xmp", d + "фото.XMP"}
        << QStringList{"-", "0s", "-"};
    QTest::newRow("a relative name") << QStringList{"a.jpg", "a.xmp"} << QStringList{"-", "0s"};
}

void TestCompanions::companions() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    std::vector<std::string> paths;
    for (const QString& file : files) {
        paths.push_back(file.toStdString());
    }
    // Entry i of the result describes path i, which is why the expected codes can be listed by
    // position.
    const std::vector<CompanionOf> found = findCompanions(paths);
    QStringList got;
    for (const CompanionOf& of : found) {
        // A negative index marks a file on its own; its kind is not looked at.
        if (of.primary < 0) {
            got << "-";
            continue;
        }
        // The last branch takes whatever is neither a sidecar nor a Live video, so a new kind
        // needs its own letter here or it would show as a twin.
        const char kind = of.kind == CompanionKind::Sidecar     ? 's'
                          : of.kind == CompanionKind::LiveVideo ? 'l'
                                                                : 'r';
        got << QString::number(of.primary) + QChar::fromLatin1(kind);
    }
    // Comparing whole lists also checks their length, so a path without an entry fails the row.
    QCOMPARE(got, expected);
}

// "primary" is the photo's old name, "given" the name it received, "companion" the old name of the
// file that must follow it.
void TestCompanions::nameLike_data() {
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("companion");
    QTest::addColumn<QString>("expected"); // "-": none, the names don't pair
    // The stem "IMG_0003" is swapped for "IMG_0003 (2)" and the rest of the companion's name,
    // ".xmp", is kept.
    QTest::newRow("sidecar by stem") << "IMG_0003.JPG"
                                     << "IMG_0003 (2).JPG"
                                     << "IMG_0003.xmp"
                                     << "IMG_0003 (2).xmp";
    // Here the companion contains the primary's whole name, so the whole given name replaces it
    // and ".JPG" stays in the middle.
    QTest::newRow("sidecar by the whole name") << "IMG_0003.JPG"
                                               << "IMG_0003 (2).JPG"
                                               << "IMG_0003.JPG.xmp"
                                               << "IMG_0003 (2).JPG.xmp";
    QTest::newRow("Live Photo video") << "IMG_1.HEIC"
                                      << "IMG_1 (3).HEIC"
                                      << "IMG_1.MOV"
                                      << "IMG_1 (3).MOV";
    QTest::newRow("RAW's JPEG twin") << "L1.DNG"
                                     << "L1 (2).DNG"
                                     << "L1.JPG"
                                     << "L1 (2).JPG";
    // An unchanged primary leaves the companion alone, even where its letter case differs from the
    // primary's.
    QTest::newRow("the primary kept its name") << "IMG_0003.JPG"
                                               << "IMG_0003.JPG"
                                               << "img_0003.xmp"
                                               << "img_0003.xmp";
    // The stem takes the case of the given name, and the extension keeps the companion's own:
    // "IMG_0003 (2)" plus ".XMP".
    QTest::newRow("letter case of the companion's own part kept") << "IMG_0003.JPG"
                                                                  << "IMG_0003 (2).JPG"
                                                                  << "img_0003.XMP"
                                                                  << "IMG_0003 (2).XMP";
    QTest::newRow("a name template's name") << "IMG_0003.JPG"
                                            << "2019-07-14 IMG_0003.JPG"
                                            << "IMG_0003.JPG.xmp"
                                            << "2019-07-14 IMG_0003.JPG.xmp";
    QTest::newRow("a photo without an extension") << "NAME"
                                                  << "NAME (2)"
                                                  << "NAME.xmp"
                                                  << "NAME (2).xmp";
    // Pairing compares the two old names, both with the colon; the new stem comes from the given
    // name, where it is already replaced.
    QTest::newRow("names made safe for the disk") << "a:b.jpg"
                                                  << "a_b (2).jpg"
                                                  << "a:b.xmp"
                                                  << "a_b (2).xmp";
    // "IMG_10" begins with "IMG_1", but the next character is a digit and not the dot that ends a
    // stem.
    QTest::newRow("names that don't pair") << "IMG_1.JPG"
                                           << "IMG_1 (2).JPG"
                                           << "IMG_10.xmp"
                                           << "-";
    // Nothing follows the stem here, so there is no part of its own for the companion to keep.
    QTest::newRow("a companion as short as the stem") << "IMG.JPG"
                                                      << "IMG (2).JPG"
                                                      << "IMG"
                                                      << "-";
}

void TestCompanions::nameLike() {
    QFETCH(QString, primary);
    QFETCH(QString, given);
    QFETCH(QString, companion);
    QFETCH(QString, expected);
    const std::optional<std::string> like =
        companionNameLike(primary.toStdString(), given.toStdString(), companion.toStdString());
    // An empty result is turned into "-", so one text column covers both outcomes.
    QCOMPARE(like ? QString::fromStdString(*like) : QStringLiteral("-"), expected);
}

// These tests need neither an event loop nor an application object, so none is created.
QTEST_APPLESS_MAIN(TestCompanions)
#include "test_companions.moc"
