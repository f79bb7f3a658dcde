// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/collision_name.h"

#include <QTest>

#include <string>

using brelk::collisionFamily;
using brelk::collisionName;

namespace {

// Counts pieces, not bytes: "я" is two bytes in UTF-8, so 126 of them fill 252.
QByteArray repeated(const char* piece, int times) {
    return QByteArray(piece).repeated(times);
}

} // namespace

// Tests the names tried when a file's own name is taken, and the family that groups names which
// may clash. The first two tests fix the spelling and the length limit of collisionName. The
// others check collisionFamily alone and then both together: a candidate has to stay in the family
// of the name it was made from, even after shortening.
class TestCollisionName : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void neverLongerThanTheLimit_data();
    void neverLongerThanTheLimit();
    void families_data();
    void families();
    void everyCandidateIsOfItsNamesFamily_data();
    void everyCandidateIsOfItsNamesFamily();
};

void TestCollisionName::names_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<unsigned>("number");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("fits");

    // Most rows expect a name, so fits defaults to true; rows that pass false leave the expected
    // name empty as a filler.
    const auto row = [](const char* tag, const QByteArray& name, unsigned number, int maxBytes,
                        const QByteArray& expected, bool fits = true) {
        QTest::newRow(tag) << name << number << maxBytes << expected << fits;
    };

    row("first try is the name itself", "photo.jpg", 1, 255, "photo.jpg");
    row("number before the extension", "photo.jpg", 2, 255, "photo (2).jpg");
    row("two-digit number", "photo.jpg", 10, 255, "photo (10).jpg");
    row("no extension", "README", 2, 255, "README (2)");
    // A dot at the very start belongs to the name, or the number would land in front of it.
    row("hidden name has no extension", ".bashrc", 2, 255, ".bashrc (2)");
    row("hidden name with an extension", ".config.json", 3, 255, ".config (3).json");
    // The year looks just like a copy number, so brackets that are already there stay and a new
    // number is added.
    row("number in the name is not counted up", "Budget (2024).xlsx", 2, 255,
        "Budget (2024) (2).xlsx");
    row("earlier copy number is kept", "photo (2).jpg", 2, 255, "photo (2) (2).jpg");
    row("only the last dot starts the extension", "archive.tar.gz", 2, 255, "archive.tar (2).gz");
    row("trailing dot", "name.", 2, 255, "name (2).");
    row("Cyrillic", "отпуск.jpg", 3, 255, "отпуск (3).jpg");
    row("bytes that are not UTF-8 survive", "\xff\xfe\xe9.jpg", 2, 255, "\xff\xfe\xe9 (2).jpg");

    // Names at the file system's limit.
    row("255 bytes, first try", repeated("a", 251) + ".jpg", 1, 255, repeated("a", 251) + ".jpg");
    // The number takes 4 bytes and ".jpg" another 4, which leaves 255 - 8 = 247 for the stem.
    row("255 bytes, second try shortened", repeated("a", 251) + ".jpg", 2, 255,
        repeated("a", 247) + " (2).jpg");
    row("longer than the limit, first try", repeated("a", 300) + ".jpg", 1, 255,
        repeated("a", 251) + ".jpg");
    // 252 bytes and the extension make 256, one too many. Cutting a single byte would split a
    // character, so a whole one goes and the name ends up at 254.
    row("cut between whole two-byte characters", repeated("я", 126) + ".jpg", 1, 255,
        repeated("я", 125) + ".jpg");
    // Of the 247 bytes left for the stem, 61 characters of 4 bytes use 244; the last 3 stay
    // unused.
    row("cut between whole four-byte characters", repeated("😀", 70) + ".png", 2, 255,
        repeated("😀", 61) + " (2).png");
    row("stray bytes count as one character each", repeated("\xff", 300) + ".jpg", 2, 255,
        repeated("\xff", 247) + " (2).jpg");
    // The limit of 7 leaves 3 bytes beside ".txt": two for the first letter and one for the stray
    // byte, which must not be joined to the letter after it.
    row("stray byte kept apart from the next character", "я\xffя.txt", 1, 7, "я\xff.txt");
    row("hidden name cut", "." + repeated("b", 260), 2, 255, "." + repeated("b", 250) + " (2)");
    row("exactly at a small limit", "photo.jpg", 1, 9, "photo.jpg");
    row("one byte over a small limit", "photo.jpg", 1, 8, "phot.jpg");
    // The extension alone is 14 bytes, more than the limit of 12. The name is then cut as one
    // piece to 8 bytes and the number goes to its end.
    row("extension too long to keep is cut too", "a.longextension", 2, 12, "a.longex (2)");

    row("empty name", "", 1, 255, "", false);
    // " (2)" uses up all 4 bytes, and a number without a name is not an answer.
    row("limit leaves no room for the number", "photo.jpg", 2, 4, "", false);
    row("limit smaller than one character", "яблоко", 1, 1, "", false);
}

void TestCollisionName::names() {
    QFETCH(QByteArray, name);
    QFETCH(unsigned, number);
    QFETCH(int, maxBytes);
    QFETCH(QByteArray, expected);
    QFETCH(bool, fits);

    const auto result =
        collisionName(name.toStdString(), number, static_cast<std::size_t>(maxBytes));
    QCOMPARE(result.has_value(), fits);
    // For a refusal there is no value to read, so the comparison is skipped.
    if (fits) {
        QCOMPARE(QByteArray::fromStdString(*result), expected);
    }
}

void TestCollisionName::neverLongerThanTheLimit_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("ASCII") << repeated("x", 255);
    QTest::newRow("Cyrillic with extension") << repeated("ж", 120) + ".jpeg";
    // One piece mixes characters of 1, 2, 3 and 4 bytes, 10 bytes together, so the cuts fall at
    // different places within them.
    QTest::newRow("mixed widths") << repeated("aж€😀", 20) + ".tar.gz";
}

// Every number up to a large one gives a distinct name inside the limit.
void TestCollisionName::neverLongerThanTheLimit() {
    QFETCH(QByteArray, name);
    for (const std::size_t limit : {std::size_t{40}, std::size_t{143}, std::size_t{255}}) {
        std::string previous;
        // The step of 97 samples numbers from one to five digits long without trying all 20,000. A
        // longer number leaves less room for the stem.
        for (unsigned number = 1; number <= 20000; number += 97) {
            const auto result = collisionName(name.toStdString(), number, limit);
            QVERIFY(result.has_value());
            QVERIFY2(result->size() <= limit, result->c_str());
            // Each name is compared with the one sampled before it. If shortening ate into the
            // number, neighbours could become equal.
            QVERIFY(*result != previous);
            previous = *result;
        }
    }
}

void TestCollisionName::families_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("same");

    const auto row = [](const char* tag, const QByteArray& a, const QByteArray& b, bool same) {
        QTest::newRow(tag) << a << b << same;
    };
    row("a numbered name", "same.jpg", "same (2).jpg", true);
    row("another extension", "same.jpg", "same.jpeg", true);
    row("case", "same.jpg", "SAME.jpg", true);
    row("Cyrillic case", "фото.jpg", "ФОТО (3).JPG", true);
    row("a character FAT refuses", "a:b.jpg", "a_b.jpg", true);
    row("a trailing dot FAT turns into _", "a.", "a_", true);
    // The second name holds two spaces, the one that ends the stem and the one before the number.
    row("a trailing space", "same ", "same  (2)", true);
    // Brackets at the end of a stem are ignored whatever number they hold, since a year can't be
    // told from a copy number.
    row("a year in brackets", "Budget (2024).xlsx", "Budget.xlsx", true);
    row("more than one dot", "a.b.jpg", "a.b (2).jpg", true);
    // Hidden names share a family whatever follows the dot.
    row("hidden names", ".bashrc", ".profile", true);
    row("another stem", "same.jpg", "other.jpg", false);
    row("a longer stem", "same.jpg", "samed.jpg", false);
    row("a long and a short name", QByteArray(120, 'x') + ".jpg", "x.jpg", false);
    // Long names share one family even with different letters. It is coarse, but the family then
    // doesn't change when shortening removes part of the stem.
    row("two long names", QByteArray(120, 'x') + ".jpg", QByteArray(130, 'y'), true);
}

// Names that may meet in a folder are of one family; others, mostly, are not.
void TestCollisionName::families() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, same);
    // Only equality is checked, so the text that stands for a family can change without touching
    // this test.
    QCOMPARE(collisionFamily(a.toStdString()) == collisionFamily(b.toStdString()), same);
}

void TestCollisionName::everyCandidateIsOfItsNamesFamily_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("maxBytes");
    QTest::newRow("plain") << QByteArray("IMG_0001.JPG") << 255;
    QTest::newRow("no extension") << QByteArray("README") << 255;
    QTest::newRow("hidden") << QByteArray(".hidden") << 255;
    QTest::newRow("brackets") << QByteArray("a (b).c.d") << 255;
    // 140 bytes and the extension make 145, so even the first candidate has to be shortened for
    // 143.
    QTest::newRow("shortened, tightest disk") << repeated("ж", 70) + ".jpeg" << 143;
    // At 142 bytes the plain name fits; the next one tried, with " (38)", would need 147 and has
    // to be cut.
    QTest::newRow("shortened extension") << QByteArray("x.") + repeated("e", 140) << 143;
}

// The names tried for a file never leave its family, so that its placements can't race with
// another family's.
void TestCollisionName::everyCandidateIsOfItsNamesFamily() {
    QFETCH(QByteArray, name);
    QFETCH(int, maxBytes);
    // Taken from the full name, before shortening, as the reference for the candidates.
    const std::string family = collisionFamily(name.toStdString());
    for (unsigned number = 1; number <= 1000; number += 37) {
        const auto candidate =
            collisionName(name.toStdString(), number, static_cast<std::size_t>(maxBytes));
        QVERIFY(candidate.has_value());
        QVERIFY2(collisionFamily(*candidate) == family, candidate->c_str());
    }
}

QTEST_GUILESS_MAIN(TestCollisionName)
#include "test_collision_name.moc"
