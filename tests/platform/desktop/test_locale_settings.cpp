// SPDX-License-Identifier: GPL-3.0-or-later
// Date texts written with a locale's settings read back to the same date, in every locale.
#include "platform/desktop/locale_settings.h"

#include <QLocale>
#include <QTest>

using namespace brelk;

// Turns Qt's locales into DateSettings with dateSettingsOf() and checks what formatDate() and
// parseDate() make of them. One test writes and reads back a set of dates in every locale Qt
// knows; the others pin exact texts for a few locales: four-digit years, month names in both their
// forms, and the time separator.
class TestLocaleSettings : public QObject {
    Q_OBJECT
private slots:
    void everyLocaleReadsItsDatesBack();
    void twoDigitYearFormatsAreWidened_data();
    void twoDigitYearFormatsAreWidened();
    void monthFolderNamesAreCapitalised_data();
    void monthFolderNamesAreCapitalised();
    void timeSeparator();
};

void TestLocaleSettings::everyLocaleReadsItsDatesBack() {
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // With an empty or tiny list the loop below would pass without having checked much.
    QVERIFY(locales.size() > 100);
    // 1906 and 2006 are both here because a year cut to two digits is "06" for either, and no
    // reading of it could give both back. The single-digit days and months try patterns without
    // leading zeros, and 29 February needs the year to be read correctly.
    const CivilDate dates[] = {{2006, 10, 24}, {1999, 1, 1}, {2024, 2, 29},
                               {2030, 12, 31}, {1906, 7, 9}, {2001, 5, 15}};
    QStringList failures;
    for (const QLocale& locale : locales) {
        const DateSettings settings = dateSettingsOf(locale);
        for (const CivilDate& date : dates) {
            const std::string text = formatDate(date, settings);
            const auto back = parseDate(text, settings);
            // A text that can't be parsed and one that reads as another date are failures alike.
            if (!back || !(*back == date)) {
                failures << locale.name() + " " +
                                QString::fromStdString(settings.shortDatePattern) + " '" +
                                QString::fromStdString(text) + "'";
                // One failed date is enough to name the locale; the list stays at one entry for
                // each.
                break;
            }
        }
    }
    // All locales are tried before the verdict, but only the first 20 failures are printed.
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 20).join('\n')));
}

void TestLocaleSettings::twoDigitYearFormatsAreWidened_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // A pattern with a two-digit year would give 10/24/06 here. The order and the separators stay
    // the locale's own; only the year grows.
    QTest::newRow("en_US") << "en_US"
                           << "10/24/2006";
    QTest::newRow("de_DE") << "de_DE"
                           << "24.10.2006";
    QTest::newRow("ru_RU") << "ru_RU"
                           << "24.10.2006";
}

void TestLocaleSettings::twoDigitYearFormatsAreWidened() {
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    const DateSettings settings = dateSettingsOf(QLocale(locale));
    QCOMPARE(QString::fromStdString(formatDate(CivilDate{2006, 10, 24}, settings)), expected);
}

void TestLocaleSettings::monthFolderNamesAreCapitalised_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("october");
    QTest::addColumn<QString>("octoberInDate");
    QTest::addColumn<QString>("january");
    // The nominative form names a folder, with a capital as glibc and Windows write it; the form
    // inside a date ("октября") stays as the locale writes it.
    QTest::newRow("ru") << "ru_RU"
                        << "Октябрь"
                        << "октября"
                        << "Январь";
    QTest::newRow("uk") << "uk_UA"
                        << "Жовтень"
                        << "жовтня"
                        << "Січень";
    QTest::newRow("en") << "en_US"
                        << "October"
                        << "October"
                        << "January";
    QTest::newRow("de") << "de_DE"
                        << "Oktober"
                        << "Oktober"
                        << "Januar";
}

void TestLocaleSettings::monthFolderNamesAreCapitalised() {
    QFETCH(QString, locale);
    QFETCH(QString, october);
    QFETCH(QString, octoberInDate);
    QFETCH(QString, january);
    const DateSettings settings = dateSettingsOf(QLocale(locale));
    // The name lists count from 0: October, month 10, is at 9 and January at 0.
    QCOMPARE(QString::fromStdString(settings.longMonthNames[9]), october);
    // Russian and Ukrainian tell a wrong list apart, as their two forms differ; in English and
    // German both are the same word.
    QCOMPARE(QString::fromStdString(settings.longMonthNamesInDate[9]), octoberInDate);
    QCOMPARE(QString::fromStdString(settings.longMonthNames[0]), january);
}

void TestLocaleSettings::timeSeparator() {
    const DateSettings russian = dateSettingsOf(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(QString::fromStdString(russian.timeSeparator), ":");
    const DateSettings finnish = dateSettingsOf(QLocale(QLocale::Finnish, QLocale::Finland));
    // Finnish writes times with a dot, so a colon fixed in the code would pass the Russian check
    // and fail this one.
    QCOMPARE(QString::fromStdString(finnish.timeSeparator), ".");
}

QTEST_GUILESS_MAIN(TestLocaleSettings)
#include "test_locale_settings.moc"
