// SPDX-License-Identifier: GPL-3.0-or-later
// Days since 1970 and civil dates, against Qt's own calendar, far before and after 1970.
#include "core/civil_days.h"

#include <QDate>
#include <QTest>

using namespace brelk;

// Walks the calendar day by day in each span of years and checks daysFromCivil and civilFromDays
// on the same day, one against Qt and the other against the first.
class TestCivilDays : public QObject {
    Q_OBJECT
private slots:
    void daysAreQtsJulianDays_data();
    void daysAreQtsJulianDays();
};

void TestCivilDays::daysAreQtsJulianDays_data() {
    QTest::addColumn<int>("firstYear");
    QTest::addColumn<int>("years");
    // A row spans whole years, the end excluded: 1960 and 20 run from 1 January 1960 to 31
    // December 1979.
    QTest::newRow("around 1970") << 1960 << 20;
    QTest::newRow("a leap century and one that is not") << 1899 << 3;
    QTest::newRow("2000 and 2100") << 1999 << 3;
    QTest::newRow("2099 to 2101") << 2099 << 3;
    QTest::newRow("far back") << 1 << 2;
    QTest::newRow("far ahead") << 9998 << 2;
}

void TestCivilDays::daysAreQtsJulianDays() {
    QFETCH(int, firstYear);
    QFETCH(int, years);
    // Julian days count from a far older origin; subtracting that of 1970-01-01 makes it day 0 and
    // earlier days negative.
    const qint64 epoch = QDate(1970, 1, 1).toJulianDay();
    for (QDate day(firstYear, 1, 1); day < QDate(firstYear + years, 1, 1); day = day.addDays(1)) {
        const CivilDate civil{day.year(), day.month(), day.day()};
        const std::int64_t days = daysFromCivil(civil);
        QCOMPARE(days, day.toJulianDay() - epoch);
        QVERIFY2(civilFromDays(days) == civil, qPrintable(day.toString(Qt::ISODate)));
    }
}

QTEST_GUILESS_MAIN(TestCivilDays)
#include "test_civil_days.moc"
