#include "core/collision_name.h"

#include <QTest>

#include <string>

using brelk::collisionName;

namespace {

QByteArray repeated(const char* piece, int times) {
    return QByteArray(piece).repeated(times);
}

} // namespace

class TestCollisionName : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void neverLongerThanTheLimit_data();
    void neverLongerThanTheLimit();
};

void TestCollisionName::names_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<unsigned>("number");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("fits");

    const auto row = [](const char* tag, const QByteArray& name, unsigned number, int maxBytes,
                        const QByteArray& expected, bool fits = true) {
        QTest::newRow(tag) << name << number << maxBytes << expected << fits;
    };

    row("first try is the name itself", "photo.jpg", 1, 255, "photo.jpg");
    row("number before the extension", "photo.jpg", 2, 255, "photo (2).jpg");
    row("two-digit number", "photo.jpg", 10, 255, "photo (10).jpg");
    row("no extension", "README", 2, 255, "README (2)");
    row("hidden name has no extension", ".bashrc", 2, 255, ".bashrc (2)");
    row("hidden name with an extension", ".config.json", 3, 255, ".config (3).json");
    row("number in the name is not counted up", "Budget (2024).xlsx", 2, 255,
        "Budget (2024) (2).xlsx");
    row("earlier copy number is kept", "photo (2).jpg", 2, 255, "photo (2) (2).jpg");
    row("only the last dot starts the extension", "archive.tar.gz", 2, 255, "archive.tar (2).gz");
    row("trailing dot", "name.", 2, 255, "name (2).");
    row("Cyrillic", "отпуск.jpg", 3, 255, "отпуск (3).jpg");
    row("bytes that are not UTF-8 survive", "\xff\xfe\xe9.jpg", 2, 255, "\xff\xfe\xe9 (2).jpg");

    // Names at the file system's limit.
    row("255 bytes, first try", repeated("a", 251) + ".jpg", 1, 255, repeated("a", 251) + ".jpg");
    row("255 bytes, second try shortened", repeated("a", 251) + ".jpg", 2, 255,
        repeated("a", 247) + " (2).jpg");
    row("longer than the limit, first try", repeated("a", 300) + ".jpg", 1, 255,
        repeated("a", 251) + ".jpg");
    row("cut between whole two-byte characters", repeated("я", 126) + ".jpg", 1, 255,
        repeated("я", 125) + ".jpg");
    row("cut between whole four-byte characters", repeated("😀", 70) + ".png", 2, 255,
        repeated("😀", 61) + " (2).png");
    row("stray bytes count as one character each", repeated("\xff", 300) + ".jpg", 2, 255,
        repeated("\xff", 247) + " (2).jpg");
    row("stray byte kept apart from the next character", "я\xffя.txt", 1, 7, "я\xff.txt");
    row("hidden name cut", "." + repeated("b", 260), 2, 255, "." + repeated("b", 250) + " (2)");
    row("exactly at a small limit", "photo.jpg", 1, 9, "photo.jpg");
    row("one byte over a small limit", "photo.jpg", 1, 8, "phot.jpg");
    row("extension too long to keep is cut too", "a.longextension", 2, 12, "a.longex (2)");

    row("empty name", "", 1, 255, "", false);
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
    if (fits) {
        QCOMPARE(QByteArray::fromStdString(*result), expected);
    }
}

void TestCollisionName::neverLongerThanTheLimit_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("ASCII") << repeated("x", 255);
    QTest::newRow("Cyrillic with extension") << repeated("ж", 120) + ".jpeg";
    QTest::newRow("mixed widths") << repeated("aж€😀", 20) + ".tar.gz";
}

// Every number up to a large one gives a distinct name inside the limit.
void TestCollisionName::neverLongerThanTheLimit() {
    QFETCH(QByteArray, name);
    for (const std::size_t limit : {std::size_t{40}, std::size_t{143}, std::size_t{255}}) {
        std::string previous;
        for (unsigned number = 1; number <= 20000; number += 97) {
            const auto result = collisionName(name.toStdString(), number, limit);
            QVERIFY(result.has_value());
            QVERIFY2(result->size() <= limit, result->c_str());
            QVERIFY(*result != previous);
            previous = *result;
        }
    }
}

QTEST_GUILESS_MAIN(TestCollisionName)
#include "test_collision_name.moc"
