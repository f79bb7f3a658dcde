// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/destination_rules.h"
#include "core/letter_case.h"
#include "core/path_template.h"

#include <QDate>
#include <QTest>

using namespace brelk;

namespace {

// Takes folder and file name templates through parsing, rendering and writing back, and checks the
// calendar and letter case helpers beside them. Most tables render one fixed photo through
// rendered(), which parses the text and fills it with the photo's values and Russian month names;
// emptyValues() first takes some of those values away. The refusal and read-back tests call the
// parser directly, because they look at its error, position and parts. The preset and calendar
// tests loop over days instead of using a table, with DateFolder and QDate as their references.
DateSettings russianDates() {
    DateSettings settings;
    const char* names[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                           "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    // Index 0 is January, so the photo's month 7 has its name at index 6.
    for (std::size_t i = 0; i < 12; ++i) {
        settings.longMonthNames[i] = names[i];
    }
    return settings;
}

// A photo of 14 July 2019, 23:30:05, from a Canon, found in /card/DCIM/100CANON.
TemplateValues photo() {
    TemplateValues values;
    values.date = CivilDate{2019, 7, 14};
    values.hour = 23;
    values.minute = 30;
    values.second = 5;
    values.source = "EXIF";
    values.name = "IMG_0003";
    values.ext = "JPG";
    values.folder = "100CANON";
    values.parent = "DCIM";
    values.make = "Canon";
    values.model = "EOS 5D";
    // Both counters have a single digit, so the rows that give a width show the zeros put in
    // front.
    values.seq = 7;
    values.daySeq = 2;
    return values;
}

// The same use goes to the parser and the renderer, since folders and names follow different
// rules. A refused template comes back as text with its error number and position, so a failing
// row shows why it was refused in the ordinary comparison.
QString rendered(const QString& text, TemplateUse use, const TemplateValues& values) {
    const TemplateParse parsed = parseTemplate(text.toStdString(), use);
    if (!parsed.ok()) {
        return QStringLiteral("error %1 at %2").arg(int(parsed.error)).arg(parsed.at);
    }
    return QString::fromStdString(renderTemplate(parsed.value, values, russianDates(), use));
}

} // namespace

class TestPathTemplate : public QObject {
    Q_OBJECT
private slots:
    void folders_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // No level means no separator either: the result is empty, not "/".
        QTest::newRow("empty: the destination itself") << ""
                                                       << "";
        // Every level written ends with a separator, the last one too, so a file name can follow
        // directly.
        QTest::newRow("Immich's") << "{year}/{year}-{month}-{day}"
                                  << "2019/2019-07-14/";
        QTest::newRow("month names") << "{year}/{month-name}"
                                     << "2019/Июль/";
        // The six months before July 2019 have 181 days, and 181 + 14 = 195. The 14th is a Sunday,
        // the last day of ISO week 28.
        QTest::newRow("day of the year and week") << "{year}/{doy}-w{week}"
                                                  << "2019/195-w28/";
        QTest::newRow("the source folder kept") << "{year}/{parent} {folder}"
                                                << "2019/DCIM 100CANON/";
        QTest::newRow("a camera in capitals") << "{make:upper}/{model:lower}"
                                              << "CANON/eos 5d/";
        QTest::newRow("braces themselves") << "{{x}}/{year}"
                                           << "{x}/2019/";
        // The template's own last separator does not add a second one or an empty level.
        QTest::newRow("a trailing separator") << "{year}/"
                                              << "2019/";
        QTest::newRow("a value never adds a level") << "{model}"
                                                    << "EOS 5D/";
    }
    void folders() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(rendered(text, TemplateUse::Folders, photo()), expected);
    }

    void names_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the original name") << "{name}"
                                           << "IMG_0003";
        QTest::newRow("phockup's") << "{year}{month}{day}-{hour}{minute}{second}"
                                   << "20190714-233005";
        QTest::newRow("digiKam's") << "{year}{month}{day}_{name}"
                                   << "20190714_IMG_0003";
        // The width is filled with zeros: 7 at width 4 becomes 0007.
        QTest::newRow("a sequence number's width") << "{name}-{seq:4}"
                                                   << "IMG_0003-0007";
        QTest::newRow("the day's sequence") << "{day-seq:3}"
                                            << "002";
        // The dot is literal text of the template; {ext} gives only the letters after it.
        QTest::newRow("the extension written where the template says") << "{name}.{ext:lower}"
                                                                       << "IMG_0003.jpg";
        QTest::newRow("Cyrillic in capitals") << "{month-name:upper}"
                                              << "ИЮЛЬ";
        QTest::newRow("a fallback not needed") << "{model|Без камеры}"
                                               << "EOS 5D";
    }
    void names() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(rendered(text, TemplateUse::Name, photo()), expected);
    }

    // What a file without a camera, a time or a folder gives.
    void emptyValues_data() {
        // The enum travels as an int, a column type Qt Test already knows, and is cast back in the
        // test slot.
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const int folders = int(TemplateUse::Folders);
        const int name = int(TemplateUse::Name);
        QTest::newRow("a fallback") << folders << "{model|Без камеры}/{year}"
                                    << "Без камеры/2019/";
        // The level disappears with its separator; otherwise the path would start with "/".
        QTest::newRow("an empty level dropped") << folders << "{model}/{year}"
                                                << "2019/";
        // Only the tokens turn empty. The literal underscore before them stays.
        QTest::newRow("no time: nothing written") << name << "{name}_{hour}{minute}"
                                                  << "IMG_0003_";
        // Here make is ".." and model is ".", set in emptyValues(). Each dot becomes an
        // underscore, so a value read from a photo cannot make a level that climbs or stays in
        // place.
        QTest::newRow("a value of dots stays inside the destination") << folders << "{make}/{model}"
                                                                      << "__/_/";
        // Only {year} has a fallback. The other four date tokens write nothing, which leaves the
        // two literal hyphens side by side.
        QTest::newRow("no date: its fallbacks")
            << name << "{year|no date}-{month}{day}{doy}{week}-{name}"
            << "no date--IMG_0003";
    }
    void emptyValues() {
        QFETCH(int, use);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Every row starts from the photo without its model, hour and minute; the date stays
        // unless the row is about a missing one.
        TemplateValues values = photo();
        values.model.clear();
        values.hour.reset();
        values.minute.reset();
        // Rows are recognised by how their template begins, so a new row starting with {make} gets
        // the values of dots as well.
        if (text.startsWith("{make}")) {
            // Made by count: GCC 12 sees a false overlap in assigning these short literals.
            values.make.assign(2, '.');
            values.model.assign(1, '.');
        }
        // A default CivilDate stands for a file with no date.
        if (text.startsWith("{year|")) {
            values.date = CivilDate{};
        }
        QCOMPARE(rendered(text, static_cast<TemplateUse>(use), values), expected);
    }

    void refusals_data() {
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("at");
        const int folders = int(TemplateUse::Folders);
        const int name = int(TemplateUse::Name);
        // The position is that of the brace left open: {year} fills 0 to 5, the separator is at 6,
        // the brace at 7.
        QTest::newRow("unclosed") << folders << "{year}/{month" << int(TemplateError::Unclosed)
                                  << 7;
        QTest::newRow("a stray brace") << folders << "year}" << int(TemplateError::StrayBrace) << 4;
        QTest::newRow("an unknown token")
            << folders << "{colour}" << int(TemplateError::UnknownToken) << 0;
        // A width belongs to numbers such as {seq}. For a fault inside a token the position is its
        // opening brace, not the place of the width or modifier.
        QTest::newRow("a width given to a text")
            << name << "{name:4}" << int(TemplateError::BadWidth) << 0;
        QTest::newRow("a width of zero") << name << "{seq:0}" << int(TemplateError::BadWidth) << 0;
        QTest::newRow("a modifier that is none")
            << name << "{name:title}" << int(TemplateError::BadModifier) << 0;
        QTest::newRow("an empty modifier")
            << name << "{name:}" << int(TemplateError::BadModifier) << 0;
        QTest::newRow("an absolute path")
            << folders << "/etc/{year}" << int(TemplateError::Absolute) << 0;
        // The position is the start of the offending level, just after the separator at 6.
        QTest::newRow("a level that climbs")
            << folders << "{year}/../x" << int(TemplateError::DotLevel) << 7;
        QTest::newRow("a level that stays")
            << folders << "./{year}" << int(TemplateError::DotLevel) << 0;
        QTest::newRow("a separator in a name")
            << name << "{year}/{name}" << int(TemplateError::Separator) << 6;
        // A photo may have no model, which would leave the file without a name. The same token
        // with a fallback is accepted in names_data().
        QTest::newRow("a name that may be empty")
            << name << "{model}" << int(TemplateError::MayBeEmpty) << 0;
        QTest::newRow("an empty name") << name << "" << int(TemplateError::MayBeEmpty) << 0;
    }
    void refusals() {
        QFETCH(int, use);
        QFETCH(QString, text);
        QFETCH(int, error);
        QFETCH(int, at);
        const TemplateParse parsed =
            parseTemplate(text.toStdString(), static_cast<TemplateUse>(use));
        QCOMPARE(int(parsed.error), error);
        QCOMPARE(int(parsed.at), at);
        // A refused template leaves no parts behind, so nothing half parsed can be rendered.
        QVERIFY(parsed.value.parts.empty());
    }

    // A template written back (as the journal names it) reads as the same template.
    void textReadsBack_data() {
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("text");
        const int folders = int(TemplateUse::Folders);
        const int name = int(TemplateUse::Name);
        QTest::newRow("levels") << folders << "{year}/{month}/{day}";
        QTest::newRow("literal braces") << name << "{{x}}-{name}";
        // A case modifier stands before the bar and the fallback after it; writing back has to
        // keep that order.
        QTest::newRow("width, case, fallback")
            << name << "{seq:4}_{name:lower}_{model|Без камеры}_{make:upper|?}";
        // The first bar starts the fallback. The colon and the second bar after it are plain text,
        // not a modifier or another fallback.
        QTest::newRow("a fallback with a colon and bars") << folders << "{model|a:b|c}/{year}";
        QTest::newRow("Cyrillic literal") << folders << "Фото {year}/{month-name}";
    }
    void textReadsBack() {
        QFETCH(int, use);
        QFETCH(QString, text);
        const TemplateParse parsed = parseTemplate(text.toStdString(), TemplateUse(use));
        QVERIFY(parsed.ok());
        const std::string written = templateText(parsed.value);
        // The text has to match exactly, so rows need a spelling that templateText() itself
        // writes. Parsing it again then shows that the parts survive as well as the characters.
        QCOMPARE(QString::fromStdString(written), text);
        const TemplateParse again = parseTemplate(written, TemplateUse(use));
        QVERIFY(again.ok());
        QVERIFY(again.value.parts == parsed.value.parts);
    }

    // The described folders and the four layouts, as presets of the folder template, make the
    // same folders byte for byte, on every day of a leap year.
    void presetsMakeTodaysFolders() {
        const DateSettings dates = russianDates();
        for (int layout = 0; layout < kFolderLayouts; ++layout) {
            // The two low bits switch the two optional levels: 0 is neither, 1 the first, 2 the
            // second, 3 both.
            for (int levels = 0; levels < 4; ++levels) {
                const DateLevels chosen{(levels & 1) != 0, (levels & 2) != 0,
                                        static_cast<FolderLayout>(layout)};
                // The preset is parsed once per combination and then rendered for each day, as
                // parsing does not depend on the date.
                const TemplateParse preset =
                    parseTemplate(folderPreset(chosen), TemplateUse::Folders);
                QVERIFY(preset.ok());
                for (QDate day(2024, 1, 1); day.year() == 2024; day = day.addDays(1)) {
                    TemplateValues values;
                    values.date = CivilDate{day.year(), day.month(), day.day()};
                    // DateFolder builds the folder without a template and serves as the reference,
                    // so a change to its output has to be matched in folderPreset().
                    const std::string expected = DateFolder(values.date, chosen, dates);
                    QCOMPARE(renderTemplate(preset.value, values, dates, TemplateUse::Folders),
                             expected);
                }
            }
        }
    }

    // Day of the year and ISO week against Qt's, over years with 52 and 53 weeks.
    void calendarNumbers() {
        // The end date is not included. The range crosses many year ends, where the ISO week can
        // belong to the neighbouring year: 1 January 2000 is in week 52, 1 January 2021 in week
        // 53.
        for (QDate day(1999, 12, 20); day < QDate(2027, 1, 10); day = day.addDays(1)) {
            const CivilDate date{day.year(), day.month(), day.day()};
            QCOMPARE(dayOfYear(date), day.dayOfYear());
            QCOMPARE(isoWeek(date), day.weekNumber());
        }
    }

    void letterCase_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("lower");
        QTest::addColumn<QByteArray>("upper");
        QTest::newRow("Latin") << QByteArray("Img_0003") << QByteArray("img_0003")
                               << QByteArray("IMG_0003");
        QTest::newRow("Cyrillic") << QByteArray("Фото ёж") << QByteArray("фото ёж")
                                  << QByteArray("ФОТО ЁЖ");
        // The byte 0xff never occurs in UTF-8; it is kept while the letters around it still
        // change. The literals are split because "b" is a hex digit and would otherwise be read as
        // part of the escape.
        QTest::newRow("bytes that are no UTF-8 stay") << QByteArray("a\xff"
                                                                    "b")
                                                      << QByteArray("a\xff"
                                                                    "b")
                                                      << QByteArray("A\xff"
                                                                    "B");
    }
    void letterCase() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, lower);
        QFETCH(QByteArray, upper);
        const std::string_view given(text.constData(), static_cast<std::size_t>(text.size()));
        // The flag picks the direction, false for lower and true for upper. Both start from the
        // given text, not from each other's result.
        QCOMPARE(QByteArray::fromStdString(changeLetterCase(given, false)), lower);
        QCOMPARE(QByteArray::fromStdString(changeLetterCase(given, true)), upper);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file has to be
// included after the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestPathTemplate)
#include "test_path_template.moc"
