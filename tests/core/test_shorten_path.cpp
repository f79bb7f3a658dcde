// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shorten_path.h"

#include <QTest>

class TestShortenPath : public QObject {
    Q_OBJECT
private slots:
    void shorten_data();
    void shorten();
};

void TestShortenPath::shorten_data() {
    // The limit is a target for where to cut, not a cap on the result: the first row asks for 20
    // characters and gets 23.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("crossing part added whole")
        << "/Photos/2006/Summer/img_0001.jpg" << 20 << "/Photos/../img_0001.jpg";
    QTest::newRow("short enough, unchanged")
        << "/Photos/2006/Summer/img_0001.jpg" << 100 << "/Photos/2006/Summer/img_0001.jpg";
    QTest::newRow("trailing separator dropped") << "/home/Sort/" << 60 << "/home/Sort";
    // With no separator there is no folder to replace, so ten characters stay despite a limit of
    // 3.
    QTest::newRow("bare name unchanged") << "readme.txt" << 3 << "readme.txt";
    QTest::newRow("empty") << "" << 10 << "";
    // The 20-character name is never cut, and no leading part is kept, so the result is one
    // character longer than the path.
    QTest::newRow("tail alone reaches the limit")
        << "a/verylongfilename.txt" << 5 << "../verylongfilename.txt";
    QTest::newRow("doubled separators keep empty parts") << "a//b/c/d.txt" << 8 << "a//../d.txt";
    QTest::newRow("only a separator") << "/" << 10 << "";
    // The name is 10 characters but 16 bytes in UTF-8, so counting bytes would use up the limit
    // sooner.
    QTest::newRow("Cyrillic counts characters")
        << "/фото/отпуск/море/снимок.jpg" << 20 << "/фото/отпуск/../снимок.jpg";
}

void TestShortenPath::shorten() {
    QFETCH(QString, path);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(
                 brelk::ShortenPath(path.toStdString(), static_cast<std::size_t>(limit))),
             expected);
}

QTEST_GUILESS_MAIN(TestShortenPath)
#include "test_shorten_path.moc"
