// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/wildcard.h"

#include <QTest>

using brelk::WildcardPattern;

// Compiles each row's pattern and matches it against one name, expecting a plain yes or no. The
// rows cover case folding beyond ASCII, stars and question marks, names that are not UTF-8, and
// lists of patterns separated by semicolons. Both texts are passed as bytes with their length.
class TestWildcard : public QObject {
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
};

void TestWildcard::matches_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("expected");

    QTest::newRow("star dot star, plain") << QByteArray("*.*") << QByteArray("a.jpg") << true;
    // The dot in *.* is not required: the pattern stands for every name, with or without an
    // extension.
    QTest::newRow("star dot star, no dot") << QByteArray("*.*") << QByteArray("Makefile") << true;
    QTest::newRow("star dot star, dot name") << QByteArray("*.*") << QByteArray(".bashrc") << true;
    QTest::newRow("star alone") << QByteArray("*") << QByteArray("x") << true;
    QTest::newRow("extension, other case") << QByteArray("*.JPG") << QByteArray("a.jpg") << true;
    QTest::newRow("extension, Cyrillic name")
        << QByteArray("*.JPG") << QByteArray("фото.jpg") << true;
    QTest::newRow("Cyrillic upper pattern")
        << QByteArray("ФОТО*") << QByteArray("фото_1.jpg") << true;
    QTest::newRow("Cyrillic Ё and ё") << QByteArray("ЁЛКА.*") << QByteArray("ёлка.png") << true;
    QTest::newRow("Greek sigma") << QByteArray("ΣΟΦΙΑ.txt") << QByteArray("σοφια.TXT") << true;
    QTest::newRow("Latin-1 umlaut") << QByteArray("ÄPFEL.TXT") << QByteArray("äpfel.txt") << true;
    QTest::newRow("extension does not match")
        << QByteArray("*.jpg") << QByteArray("a.jpeg") << false;
    // The match must reach the end of the name; ".jpg" in the middle leaves ".txt" over.
    QTest::newRow("extension at the end only")
        << QByteArray("*.jpg") << QByteArray("a.jpg.txt") << false;
    QTest::newRow("exact name") << QByteArray("readme.txt") << QByteArray("README.TXT") << true;
    QTest::newRow("exact name, other")
        << QByteArray("readme.txt") << QByteArray("readme.txt1") << false;
    QTest::newRow("exact name, prefix")
        << QByteArray("readme.txt") << QByteArray("xreadme.txt") << false;
    QTest::newRow("question mark, one character")
        << QByteArray("a?.txt") << QByteArray("ab.txt") << true;
    // The letter ж takes two bytes, so a question mark has to step over a whole character, not a
    // byte.
    QTest::newRow("question mark, one Cyrillic character")
        << QByteArray("a?.txt") << QByteArray("aж.txt") << true;
    QTest::newRow("question mark needs a character")
        << QByteArray("a?.txt") << QByteArray("a.txt") << false;
    // A final ".*" may stand for nothing at all, dot included.
    QTest::newRow("name.* matches the bare name")
        << QByteArray("readme.*") << QByteArray("readme") << true;
    // The first star takes "xx" up to the first a; the second then has to grow over "xxax", past
    // another a, before "b.txt" fits the end.
    QTest::newRow("two stars with backtracking")
        << QByteArray("*a*b.txt") << QByteArray("xxaxxaxb.txt") << true;
    // The only a stands after the only b, so however far the stars stretch, no b is left to follow
    // it.
    QTest::newRow("star backtracking fails")
        << QByteArray("*a*b.txt") << QByteArray("xxbxxa.txt") << false;
    QTest::newRow("not UTF-8 name, star")
        << QByteArray("*.jpg") << QByteArray("\xf4\xee\xf2\xee.jpg") << true;
    QTest::newRow("not UTF-8 bytes compare as they are")
        << QByteArray("\xf4\xee*") << QByteArray("\xf4\xee\xf2\xee.jpg") << true;
    // D4 and F4 are a capital and its small letter in Latin-1, 0x20 apart. Stray bytes are not
    // folded as letters, so they differ here.
    QTest::newRow("stray byte is not a letter")
        << QByteArray("\xd4*") << QByteArray("\xf4\xee.jpg") << false;
    QTest::newRow("empty pattern matches nothing") << QByteArray("") << QByteArray("a") << false;
    QTest::newRow("; first of two") << QByteArray("*.jpg;*.mp4") << QByteArray("a.JPG") << true;
    QTest::newRow("; second of two") << QByteArray("*.jpg;*.mp4") << QByteArray("b.mp4") << true;
    QTest::newRow("; neither") << QByteArray("*.jpg;*.mp4") << QByteArray("c.mov") << false;
    QTest::newRow("; whole names")
        << QByteArray("readme.txt;*.rar") << QByteArray("README.TXT") << true;
    // Spaces around each part are trimmed before matching; kept, they would be demanded of the
    // name.
    QTest::newRow("; spaces around")
        << QByteArray(" *.jpg ; *.mp4 ") << QByteArray("b.mp4") << true;
    QTest::newRow("; empty parts ignored") << QByteArray(";*.mp4;;") << QByteArray("b.mp4") << true;
    // An empty part is dropped, not taken as a pattern that fits everything, so only *.mp4 is left
    // to try.
    QTest::newRow("; empty parts match nothing")
        << QByteArray(";*.mp4;;") << QByteArray("b") << false;
    QTest::newRow("; with *.* lists all")
        << QByteArray("*.jpg;*.*") << QByteArray("Makefile") << true;
    // With no part left between separators, the text is taken whole as a literal name. An entirely
    // empty pattern, above, still matches nothing.
    QTest::newRow("; alone is a name") << QByteArray(";") << QByteArray(";") << true;
}

void TestWildcard::matches() {
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, name);
    QFETCH(bool, expected);
    // The pattern's bytes are a local declared earlier, so they outlive the compiled object
    // whether or not it refers to them.
    const WildcardPattern compiled(std::string_view(pattern.constData(), pattern.size()));
    QCOMPARE(compiled.matches(std::string_view(name.constData(), name.size())), expected);
}

QTEST_GUILESS_MAIN(TestWildcard)
#include "test_wildcard.moc"
