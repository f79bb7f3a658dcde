// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/date_text.h"

#include <QTest>

using brelk::CivilDate;
using brelk::DateSettings;

// Checks that dates become text by a locale's short pattern and are read back from it, that
// impossible or malformed texts are refused, and that dates outside the range a text can hold are
// moved to its nearest end. The tests build their settings with withPattern, so one set of English
// month names serves both writing and reading, whatever the machine's locale. The year is widened
// to four digits in a separate check, as the patterns used for round trips already have them.
// CivilDate is declared as a metatype because test columns keep their values in QVariant; this
// must stand at global scope, before the first column of that type.
Q_DECLARE_METATYPE(CivilDate)

namespace {

DateSettings withPattern(const char* pattern) {
    DateSettings settings;
    settings.shortDatePattern = pattern;
    const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
    // MMMM in a date text uses longMonthNamesInDate, so these are the long names filled here; both
    // arrays get all twelve entries.
    for (std::size_t i = 0; i < 12; ++i) {
        settings.longMonthNamesInDate[i] = names[i];
        // The first three letters make the short name: "June" gives "Jun", and "May" stays whole.
        // Cutting by bytes works as the names are ASCII.
        settings.shortMonthNames[i] = std::string(names[i]).substr(0, 3);
    }
    return settings;
}

} // namespace

class TestDateText : public QObject {
    Q_OBJECT
private slots:
    void widen_data();
    void widen();
    void roundTrip_data();
    void roundTrip();
    void rejects_data();
    void rejects();
    void beyondTheYearsOfAText_data();
    void beyondTheYearsOfAText();
    void message();
};

void TestDateText::widen_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en_US") << "M/d/yy"
                           << "M/d/yyyy";
    QTest::newRow("de_DE") << "dd.MM.yy"
                           << "dd.MM.yyyy";
    // A year that already has four letters must not grow further.
    QTest::newRow("ru_RU already four") << "dd.MM.yyyy"
                                        << "dd.MM.yyyy";
    QTest::newRow("ISO-like") << "yyyy-MM-dd"
                              << "yyyy-MM-dd";
    // A single y is widened to four as well, not only a pair.
    QTest::newRow("one y") << "d/M/y"
                           << "d/M/yyyy";
    // The quoted part comes back with its quotes, since the result is a pattern again and not a
    // date.
    QTest::newRow("quoted literal kept") << "d 'de' MMM yy"
                                         << "d 'de' MMM yyyy";
}

void TestDateText::widen() {
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(brelk::widenYearToFourDigits(pattern.toStdString())), expected);
}

void TestDateText::roundTrip_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<CivilDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("ru") << "dd.MM.yyyy" << CivilDate{2006, 10, 24} << "24.10.2006";
    // M and d write no leading zero, while the row below shows that they still take two digits
    // when needed.
    QTest::newRow("us, short fields") << "M/d/yyyy" << CivilDate{2006, 1, 5} << "1/5/2006";
    QTest::newRow("us, two-digit fields") << "M/d/yyyy" << CivilDate{2006, 12, 31} << "12/31/2006";
    // Four digits keep the century, so 1906 can't come back as 2006.
    QTest::newRow("1906 stays 1906") << "dd.MM.yyyy" << CivilDate{1906, 3, 1} << "01.03.1906";
    QTest::newRow("leap day") << "yyyy-MM-dd" << CivilDate{2024, 2, 29} << "2024-02-29";
    QTest::newRow("month names") << "d MMMM yyyy" << CivilDate{2006, 6, 2} << "2 June 2006";
    QTest::newRow("short month names") << "dd-MMM-yyyy" << CivilDate{2006, 6, 2} << "02-Jun-2006";
    // The quotes mark literal text in the pattern and don't appear in the date.
    QTest::newRow("quoted text") << "d 'of' M yyyy" << CivilDate{2006, 6, 2} << "2 of 6 2006";
    // The year is padded to four digits, the lowest one a text can hold.
    QTest::newRow("year 1") << "dd.MM.yyyy" << CivilDate{1, 1, 1} << "01.01.0001";
}

void TestDateText::roundTrip() {
    QFETCH(QString, pattern);
    QFETCH(CivilDate, date);
    QFETCH(QString, text);
    const DateSettings settings = withPattern(pattern.toUtf8().constData());
    // Writing is checked before reading, so a failure shows which direction broke.
    QCOMPARE(QString::fromStdString(brelk::formatDate(date, settings)), text);
    const auto parsed = brelk::parseDate(text.toStdString(), settings);
    // QVERIFY leaves the function on failure, so the empty optional is not dereferenced below.
    QVERIFY(parsed.has_value());
    QVERIFY(*parsed == date);
}

void TestDateText::rejects_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "dd.MM.yyyy"
                           << "";
    QTest::newRow("letters") << "dd.MM.yyyy"
                             << "abc";
    // Each field is within its own range; only the length of the month rules the date out.
    QTest::newRow("31 February") << "dd.MM.yyyy"
                                 << "31.02.2006";
    QTest::newRow("29 February, no leap year") << "dd.MM.yyyy"
                                               << "29.02.2006";
    QTest::newRow("month 13") << "dd.MM.yyyy"
                              << "01.13.2006";
    QTest::newRow("day 0") << "dd.MM.yyyy"
                           << "00.01.2006";
    // The whole text must be used up, even after a complete date.
    QTest::newRow("trailing text") << "dd.MM.yyyy"
                                   << "01.01.2006x";
    QTest::newRow("wrong separator") << "dd.MM.yyyy"
                                     << "01/01/2006";
    QTest::newRow("missing year") << "dd.MM.yyyy"
                                  << "01.01.";
    // "Juny" begins like "June", but a month name has to match in full.
    QTest::newRow("unknown month name") << "d MMMM yyyy"
                                        << "2 Juny 2006";
}

void TestDateText::rejects() {
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QVERIFY(!brelk::parseDate(text.toStdString(), withPattern(pattern.toUtf8().constData())));
}

// "readBack" is a separate column because the date read differs from the one written wherever it
// was moved into range.
void TestDateText::beyondTheYearsOfAText_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<CivilDate>("date");
    QTest::addColumn<QString>("text");
    QTest::addColumn<CivilDate>("readBack");
    // The whole date moves, not just the year: 15 June of year 0 becomes 1 January of year 1, not
    // 15 June.
    QTest::newRow("year 0") << "dd.MM.yyyy" << CivilDate{0, 6, 15} << "01.01.0001"
                            << CivilDate{1, 1, 1};
    QTest::newRow("before year 0")
        << "yyyy-MM-dd" << CivilDate{-44, 3, 15} << "0001-01-01" << CivilDate{1, 1, 1};
    QTest::newRow("year 10000") << "dd.MM.yyyy" << CivilDate{10000, 1, 1} << "31.12.9999"
                                << CivilDate{9999, 12, 31};
    QTest::newRow("year 10000, us")
        << "M/d/yyyy" << CivilDate{10000, 6, 15} << "12/31/9999" << CivilDate{9999, 12, 31};
    // The limit is applied before the names are written, so June turns into December.
    QTest::newRow("year 10000, month names") << "d MMMM yyyy" << CivilDate{10000, 6, 15}
                                             << "31 December 9999" << CivilDate{9999, 12, 31};
    // The upper limit itself is still inside the range and stays as it is.
    QTest::newRow("last day stays")
        << "dd.MM.yyyy" << CivilDate{9999, 12, 31} << "31.12.9999" << CivilDate{9999, 12, 31};
}

// A date outside years 1 to 9999 is written as the nearest one a text holds, and reads back.
void TestDateText::beyondTheYearsOfAText() {
    QFETCH(QString, pattern);
    QFETCH(CivilDate, date);
    QFETCH(QString, text);
    QFETCH(CivilDate, readBack);
    const DateSettings settings = withPattern(pattern.toUtf8().constData());
    QCOMPARE(QString::fromStdString(brelk::formatDate(date, settings)), text);
    const auto parsed = brelk::parseDate(text.toStdString(), settings);
    QVERIFY(parsed.has_value());
    QVERIFY(*parsed == readBack);
}

// The rejected text is quoted as given, and an empty one leaves just the two quotes.
void TestDateText::message() {
    QCOMPARE(QString::fromStdString(brelk::invalidDateMessage("")), "'' is not a valid date");
    QCOMPARE(QString::fromStdString(brelk::invalidDateMessage("ab")), "'ab' is not a valid date");
}

QTEST_GUILESS_MAIN(TestDateText)
#include "test_date_text.moc"
