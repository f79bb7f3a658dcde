// Date texts written with a locale's settings read back to the same date, in every locale.
#include "platform/locale_settings.h"

#include <QLocale>
#include <QTest>

using namespace brelk;

class TestLocaleSettings : public QObject {
    Q_OBJECT
private slots:
    // The first test covers the locales Qt knows by reading their dates back. The other two pin
    // exact texts for a few of them, since a wrong but consistent format would also read back.
    void everyLocaleReadsItsDatesBack();
    void twoDigitYearFormatsAreWidened_data();
    void twoDigitYearFormatsAreWidened();
    void standaloneMonthNamesAndTimeSeparator();
};

void TestLocaleSettings::everyLocaleReadsItsDatesBack() {
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // With an empty list the loop below would check nothing and the test would pass.
    QVERIFY(locales.size() > 100);
    // A day above 12, as in 24 October, exposes swapped day and month. 1906 and 2006 share their
    // last two digits, so a two-digit year could not bring both back.
    const CivilDate dates[] = {{2006, 10, 24}, {1999, 1, 1}, {2024, 2, 29},
                               {2030, 12, 31}, {1906, 7, 9}, {2001, 5, 15}};
    QStringList failures;
    for (const QLocale& locale : locales) {
        const DateSettings settings = dateSettingsOf(locale);
        for (const CivilDate& date : dates) {
            const std::string text = formatDate(date, settings);
            const auto back = parseDate(text, settings);
            if (!back || !(*back == date)) {
                failures << locale.name() + " " +
                                QString::fromStdString(settings.shortDatePattern) + " '" +
                                QString::fromStdString(text) + "'";
                // One failure per locale is enough; the other dates would repeat the same pattern
                // in the message.
                break;
            }
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 20).join('\n')));
}

void TestLocaleSettings::twoDigitYearFormatsAreWidened_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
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
    // A two-digit year would give "10/24/06" for en_US.
    QCOMPARE(QString::fromStdString(formatDate(CivilDate{2006, 10, 24}, settings)), expected);
}

void TestLocaleSettings::standaloneMonthNamesAndTimeSeparator() {
    // Month names count from 0, so index 9 is October.
    const DateSettings russian = dateSettingsOf(QLocale(QLocale::Russian, QLocale::Russia));
    // The nominative form names a folder; "октября" is the form inside a date.
    QCOMPARE(QString::fromStdString(russian.longMonthNames[9]), "октябрь");
    QCOMPARE(QString::fromStdString(russian.timeSeparator), ":");
    // Finnish writes times with a dot, so a fixed colon would fail here.
    const DateSettings finnish = dateSettingsOf(QLocale(QLocale::Finnish, QLocale::Finland));
    QCOMPARE(QString::fromStdString(finnish.timeSeparator), ".");
}

QTEST_GUILESS_MAIN(TestLocaleSettings)
#include "test_locale_settings.moc"
