// SPDX-License-Identifier: GPL-3.0-or-later
// The layer below the windows' share of the translation: filling a translated text's
// placeholders with a name's bytes, and which language a list of UI languages picks.
#include "core/ui_language.h"
#include "core/ui_text.h"

#include <QTest>

// Feeds patterns with byte arguments to the placeholder filling, and lists of language names to
// the choice of UI language, comparing each result with its row. The enum is declared to Qt's
// meta-type system here, since a test table can only hold types known to it. Fill rows stay in
// bytes from the table to the comparison, so broken UTF-8 and zero bytes reach the result
// unconverted.
Q_DECLARE_METATYPE(brelk::UiLanguage)

class TestUiText : public QObject {
    Q_OBJECT
private slots:
    void fill_data();
    void fill();
    void language_data();
    void language();
};

void TestUiText::fill_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QByteArray>("expected");
    using Args = QList<QByteArray>;
    QTest::newRow("none") << QByteArray("Файл не найден") << Args{} << QByteArray("Файл не найден");
    QTest::newRow("one") << QByteArray("Папка «%1» не найдена") << Args{"/srv/фото"}
                         << QByteArray("Папка «/srv/фото» не найдена");
    QTest::newRow("two in order") << QByteArray("Could not create the folder “%1”: %2")
                                  << Args{"/a", "No space"}
                                  << QByteArray("Could not create the folder “/a”: No space");
    // The number picks the argument, not its place in the pattern, so a translation may reorder
    // them.
    QTest::newRow("two swapped") << QByteArray("%2 — %1") << Args{"a", "b"} << QByteArray("b — a");
    QTest::newRow("used twice") << QByteArray("%1/%1") << Args{"x"} << QByteArray("x/x");
    // A name is copied as bytes and never read for placeholders itself.
    QTest::newRow("name holds %2")
        << QByteArray("«%1»: %2") << Args{"100%2.jpg", "gone"} << QByteArray("«100%2.jpg»: gone");
    // Replacing %1 first and then %2 over the whole text would turn this into "b%1 b"; the pattern
    // has to be read once, with the arguments copied past the reading point.
    QTest::newRow("name holds %1")
        << QByteArray("%1 %2") << Args{"%2%1", "b"} << QByteArray("%2%1 b");
    // E9 FF is not valid UTF-8; a detour through QString would replace these bytes and the row
    // would fail.
    QTest::newRow("no UTF-8") << QByteArray("“%1”") << Args{"caf\xe9\xff"}
                              << QByteArray("“caf\xe9\xff”");
    // The lengths are given because a QByteArray made from a plain literal ends at the first zero
    // byte.
    QTest::newRow("zero byte") << QByteArray("[%1]") << Args{QByteArray("a\0b", 3)}
                               << QByteArray("[a\0b]", 5);
    // A number beyond the arguments stays in the text as written, so the gap is visible.
    QTest::newRow("placeholder without argument")
        << QByteArray("%1 and %3") << Args{"a"} << QByteArray("a and %3");
    // Only a percent sign with the number of a given argument is replaced. Numbers start at 1, so
    // %0 stays, and %% is no escape: in %%1 the first sign is kept and %1 becomes x, giving %x.
    QTest::newRow("other percent signs")
        << QByteArray("100% %n %0 %%1 %") << Args{"x"} << QByteArray("100% %n %0 %x %");
}

void TestUiText::fill() {
    QFETCH(QByteArray, pattern);
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, expected);
    // The views borrow the bytes of the fetched arguments, which live until the end of the slot.
    std::vector<std::string_view> views;
    for (const QByteArray& argument : arguments) {
        views.emplace_back(argument.constData(), static_cast<std::size_t>(argument.size()));
    }
    const std::string_view text(pattern.constData(), static_cast<std::size_t>(pattern.size()));
    // A braced list has its length fixed in the source, so each count of arguments needs its own
    // call. A row may carry two at most: the last branch passes views[0] and views[1] and nothing
    // further.
    const std::string filled = arguments.size() == 0 ? brelk::fillPlaceholders(text, {})
                               : arguments.size() == 1
                                   ? brelk::fillPlaceholders(text, {views[0]})
                                   : brelk::fillPlaceholders(text, {views[0], views[1]});
    QCOMPARE(QByteArray(filled.data(), static_cast<qsizetype>(filled.size())), expected);
}

void TestUiText::language_data() {
    using brelk::UiLanguage;
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<UiLanguage>("expected");
    // English is the fallback, both for an empty list and for a language other than Russian.
    QTest::newRow("nothing set") << QStringList{} << UiLanguage::English;
    QTest::newRow("ru") << QStringList{"ru"} << UiLanguage::Russian;
    QTest::newRow("ru_RU.UTF-8") << QStringList{"ru_RU.UTF-8"} << UiLanguage::Russian;
    QTest::newRow("ru-UA") << QStringList{"ru-UA"} << UiLanguage::Russian;
    // Whatever follows the language code, be it territory, encoding or modifier, has no say in the
    // choice.
    QTest::newRow("ru_RU@modifier") << QStringList{"ru_RU@euro"} << UiLanguage::Russian;
    QTest::newRow("RU in capitals") << QStringList{"RU_ru"} << UiLanguage::Russian;
    QTest::newRow("en_US.UTF-8") << QStringList{"en_US.UTF-8"} << UiLanguage::English;
    QTest::newRow("de_DE") << QStringList{"de_DE.UTF-8"} << UiLanguage::English;
    QTest::newRow("C") << QStringList{"C.UTF-8"} << UiLanguage::English;
    QTest::newRow("POSIX") << QStringList{"POSIX"} << UiLanguage::English;
    // The first choice decides, not the first Russian one.
    QTest::newRow("English before Russian")
        << QStringList{"en_US", "ru_RU.UTF-8"} << UiLanguage::English;
    QTest::newRow("Russian before English")
        << QStringList{"ru_RU", "en_US.UTF-8"} << UiLanguage::Russian;
    // An empty entry is no choice at all, so the next one decides; an entry for another language
    // would have ended the search.
    QTest::newRow("empty entries passed over")
        << QStringList{"", "ru_RU.UTF-8"} << UiLanguage::Russian;
    // Languages that only begin like Russian.
    QTest::newRow("rue (Rusyn)") << QStringList{"rue_UA"} << UiLanguage::English;
    // The first entry settles it as English although "ru" follows, so comparing just the first
    // letter would not do.
    QTest::newRow("rw") << QStringList{"rw_RW", "ru"} << UiLanguage::English;
}

void TestUiText::language() {
    QFETCH(QStringList, languages);
    QFETCH(brelk::UiLanguage, expected);
    std::vector<std::string> list;
    for (const QString& language : languages) {
        list.push_back(language.toStdString());
    }
    QCOMPARE(brelk::chooseUiLanguage(list), expected);
}

QTEST_GUILESS_MAIN(TestUiText)
#include "test_ui_text.moc"
