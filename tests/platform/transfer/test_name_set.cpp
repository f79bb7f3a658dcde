// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's set of names given: every name found again exactly, none found that wasn't
// given (a prefix, a longer name, another letter case), across the table's growth.
#include "platform/transfer/name_set.h"

#include <QTest>

#include <string>

using namespace brelk;

class TestNameSet : public QObject {
    Q_OBJECT
private slots:
    void namesAsGiven_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("none") << QStringList{} << QStringList{"a", ""};
        QTest::newRow("prefixes and longer names")
            << QStringList{"x.jpg", "x (2).jpg"}
            << QStringList{"x", "x.jp", "x.jpg.", "x (3).jpg", "X.jpg", "x.jpgx"};
        QTest::newRow("an empty name among others")
            << QStringList{"", "a"} << QStringList{"b", "aa"};
        QTest::newRow("names of many bytes") << QStringList{"Фото 2006.jpg", QString(255, 'n')}
                                             << QStringList{"Фото 2006", QString(254, 'n')};
    }
    void namesAsGiven() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, absent);
        NameSet names;
        for (const QString& name : given) {
            QVERIFY(names.insert(name.toStdString()));
        }
        for (const QString& name : given) {
            QVERIFY2(names.contains(name.toStdString()), qPrintable(name));
            QVERIFY(!names.insert(name.toStdString())); // once only
        }
        for (const QString& name : absent) {
            QVERIFY2(!names.contains(name.toStdString()), qPrintable(name));
        }
        QCOMPARE(names.size(), static_cast<std::size_t>(given.size()));
    }

    // The table grows many times over: every name stays found, no other one appears.
    void aHundredThousandNames() {
        NameSet names;
        constexpr int kNames = 100000;
        for (int i = 0; i < kNames; ++i) {
            QVERIFY(names.insert("IMG_" + std::to_string(i) + ".JPG"));
        }
        QCOMPARE(names.size(), static_cast<std::size_t>(kNames));
        for (int i = 0; i < kNames; ++i) {
            QVERIFY(names.contains("IMG_" + std::to_string(i) + ".JPG"));
            QVERIFY(!names.contains("IMG_" + std::to_string(i) + ".jpg"));
        }
        QVERIFY(!names.contains("IMG_" + std::to_string(kNames) + ".JPG"));
    }
};

QTEST_GUILESS_MAIN(TestNameSet)
#include "test_name_set.moc"
