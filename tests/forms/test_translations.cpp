// SPDX-License-Identifier: GPL-3.0-or-later
// The program in the user's language: CTest runs this under an English locale, a Russian one and
// LANGUAGE=en_US over a Russian locale, and BRELK_EXPECT_LANGUAGE says which language the
// windows must then speak. Installed as main() installs it, from the environment.
#include "brelk_config.h"
#include "commands/sort_run.h"
#include "forms/about_box.h"
#include "forms/folder_form.h"
#include "platform/desktop/ui_language_environment.h"
#include "platform/desktop/ui_language_translators.h"
#include "platform/transfer/destination_folders.h"
#include "tests/support/gui_fixture.h"
#include "text/failure_text.h"
#include "text/sort_summary_text.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QXmlStreamReader>

#include <cerrno>

using namespace brelk;
using namespace brelk::testing;

namespace {

// One message element of a .ts file, together with the context it stands under.
struct Message {
    QString context;
    QString source;
    QStringList translations; // one, or one per plural form
    // The text depends on a count, so it has a translation for each plural form instead of a
    // single one.
    bool numerus = false;
    bool finished = true;
};

// Walks the whole XML as a flat run of start tags and fills the latest message as its parts go by.
// A file that can't be opened gives an empty list, so callers must check that they got something,
// or their loops would pass without testing anything.
std::vector<Message> readTsFile(const QString& path) {
    std::vector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    // readNextStartElement() answers false at each closing tag, not just at the end of the file.
    // The second condition carries the walk on past those tags, and a parse error ends it, because
    // atEnd() is then true.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement()) {
            continue;
        }
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            // The name comes before the messages of its context, so it is kept for all of them
            // until the next name.
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // The entry is added as soon as its tag opens. The source and translation tags nested
            // in it then write to messages.back().
            messages.push_back(
                {context,
                 {},
                 {},
                 xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes")});
        } else if (name == QLatin1String("source")) {
            messages.back().source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // Qt's tools mark a translation that is not ready, or no longer in use, with a type
            // attribute. A finished one has none.
            messages.back().finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            // A counted translation holds numerusform child elements, and readElementText() raises
            // an error when it meets a child. The walk therefore goes on into them and collects
            // each form below.
            if (!messages.back().numerus) {
                messages.back().translations << xml.readElementText();
            }
        } else if (name == QLatin1String("numerusform")) {
            messages.back().translations << xml.readElementText();
        }
    }
    return messages;
}

// The placeholders a text fills: %1 ... %9 and the count's %n, each once however often used.
QStringList placeholdersOf(const QString& text) {
    QStringList found;
    for (const QRegularExpressionMatch& match :
         QRegularExpression(QStringLiteral("%[1-9n]")).globalMatch(text)) {
        found << match.captured();
    }
    // Sorting and dropping repeats let a translation use its placeholders in another order or more
    // than once: "%2 of %1, %2" and "%1: %2" both give %1 and %2.
    found.removeDuplicates();
    found.sort();
    return found;
}

// The length is passed, so a zero byte would not cut the text. Bytes that are no UTF-8 turn into
// U+FFFD, which is why failureReasonsKeepTheNamesBytes compares messages with such names as byte
// arrays instead.
QString textOf(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// What a control shows: the button's, label's or box's caption, a menu's title or an action's.
QString captionOf(QObject* object) {
    // QAbstractButton covers push buttons, check boxes, radio buttons and tool buttons.
    // shownCaption() is applied here, while everyButtonHasItsOwnLetter reads text() directly
    // because it needs the & in it.
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        return shownCaption(button->text());
    }
    if (auto* label = qobject_cast<QLabel*>(object)) {
        return shownCaption(label->text());
    }
    if (auto* box = qobject_cast<QGroupBox*>(object)) {
        return box->title();
    }
    if (auto* menu = qobject_cast<QMenu*>(object)) {
        return menu->title();
    }
    if (auto* action = qobject_cast<QAction*>(object)) {
        return action->text();
    }
    // Must come after the group box, label, button and menu cases, which are widgets too. For a
    // window this is its title. For an inner control it is normally empty, and cutCaptions takes
    // that as nothing to measure.
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        return widget->windowTitle();
    }
    return {};
}

// The width a control's caption may take without being cut.
int roomFor(QWidget* widget) {
    QStyle* style = widget->style();
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // The style works out the contents rectangle from the option, so the button's state, text
        // and icon are copied into it first.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // An icon takes its own width and a gap of 4 pixels from the caption: a contents rectangle
        // 80 wide with a 16-pixel icon leaves 60.
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width() - icon;
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        // The contents rectangle leaves out the box itself and the gap after it, so only the space
        // for the text is counted.
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
    }
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        return style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width();
    }
    if (auto* tool = qobject_cast<QToolButton*>(widget)) {
        // As the style draws it: inside the frame, after the icon and a 4-pixel gap.
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
        const int icon = tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon
                             ? tool->iconSize().width() + 4
                             : 0;
        // A tool button 100 wide with a frame of 2 and a 16-pixel icon beside its text has 100 - 4
        // - 20 = 76 left.
        return tool->width() - 2 * frame - icon;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A negative indent is QLabel's way of saying that it picks the indent itself. It counts
        // as zero here, since subtracting it would add room that the label does not have.
        return label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        // The title is drawn inset from the frame's corner on both sides.
        return box->width() - 2 * style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, box);
    }
    return widget->width();
}

// The captions of a window's controls that would be cut, each with how many pixels it lacks.
QStringList cutCaptions(QWidget* window) {
    // Faults are collected rather than failed one at a time, so one run names each control that
    // needs work in this language and font.
    QStringList cut;
    const auto check = [&](QWidget* widget, const QString& text, int room) {
        QString plain = text;
        // The & only marks the letter and is not drawn, so it must not count towards the width.
        plain.remove(QLatin1Char('&'));
        const int advance = QFontMetrics(widget->font()).horizontalAdvance(plain);
        if (advance > room) {
            // Reads like: SortBut "Sort": 52 > 48, the width needed and then the room there is.
            cut << QStringLiteral("%1 \"%2\": %3 > %4")
                       .arg(widget->objectName(), plain)
                       .arg(advance)
                       .arg(room);
        }
        // A control that runs past its parent is cut by it, whatever its own width.
        if (QWidget* parent = widget->parentWidget();
            parent != nullptr && widget->geometry().right() > parent->rect().right()) {
            // QRect::right() is the last pixel inside, on both sides of the comparison. A child at
            // 60 and 50 wide ends at 109. In a parent 100 wide, which ends at 99, it is reported
            // as 10 too far.
            cut << QStringLiteral("%1 runs past its parent by %2")
                       .arg(widget->objectName())
                       .arg(widget->geometry().right() - parent->rect().right());
        }
    };
    // findChildren() searches all levels below the window but leaves out the window itself.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (qobject_cast<QDialogButtonBox*>(widget->parentWidget()) != nullptr) {
            continue; // laid out to their captions
        }
        const QString caption = captionOf(widget);
        // A wrapped label is cut when its lines need more height than it has.
        if (auto* wrapped = qobject_cast<QLabel*>(widget);
            wrapped != nullptr && wrapped->wordWrap() && !caption.isEmpty() &&
            wrapped->heightForWidth(wrapped->width()) > wrapped->height()) {
            // A wrapped label can always break its text, so its width says little. Three lines of
            // 16 pixels need 48, and a label 32 high would be reported.
            cut << QStringLiteral("%1 \"%2\": %3 lines' height > %4")
                       .arg(widget->objectName(), caption)
                       .arg(wrapped->heightForWidth(wrapped->width()))
                       .arg(wrapped->height());
        }
        // Left out here are controls with no caption, containers and views whose texts are not a
        // single caption, separate windows, and wrapped labels, which were measured by height just
        // above.
        if (caption.isEmpty() || qobject_cast<QTabWidget*>(widget) != nullptr ||
            qobject_cast<QTabBar*>(widget) != nullptr ||
            qobject_cast<QAbstractItemView*>(widget) != nullptr ||
            qobject_cast<QProgressBar*>(widget) != nullptr || widget->isWindow() ||
            (qobject_cast<QLabel*>(widget) != nullptr &&
             qobject_cast<QLabel*>(widget)->wordWrap())) {
            continue;
        }
        if (qobject_cast<QAbstractButton*>(widget) != nullptr ||
            qobject_cast<QLabel*>(widget) != nullptr ||
            qobject_cast<QGroupBox*>(widget) != nullptr) {
            check(widget, caption, roomFor(widget));
        }
    }
    for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
        // A tab's rectangle includes the style's padding around the text, so the padding is taken
        // off before the text is compared with it.
        const int padding = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
        for (int i = 0; i < tabs->count(); ++i) {
            check(tabs, tabs->tabText(i), tabs->tabRect(i).width() - padding);
        }
        // An empty text needs no width, so this call tests only whether the tab bar runs past its
        // parent.
        check(tabs, {}, tabs->width());
    }
    return cut;
}

} // namespace

// The windows are built once, in the language of the run, and shared by all tests. A test that
// changes a text, a tab or the environment must therefore put back whatever later tests read.
class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void environmentNamesTheLanguages_data();
    void environmentNamesTheLanguages();
    void windowsSpeakTheLanguage_data();
    void windowsSpeakTheLanguage();
    void noRussianLeftInEnglish();
    void qtStandardButtonsFollow();
    void everyMessageIsFinishedAndEmbedded();
    void everyRussianPluralFormIsFilled();
    void everyButtonHasItsOwnLetter_data();
    void everyButtonHasItsOwnLetter();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void failureReasonsKeepTheNamesBytes();
    void sortSummaryCountsInTheLanguage_data();
    void sortSummaryCountsInTheLanguage();
    void sortSummaryCountsFilesSetAside_data();
    void sortSummaryCountsFilesSetAside();
    void missingTranslationWarnsAndGoesOn();

private:
    // The Russian source text, or its English, as this run expects.
    QString expected(const QString& russian, const QString& english) const {
        return english_ ? english : russian;
    }
    // Finds an object by a path of object names. An empty path gives the window itself, and a name
    // that is not found gives null.
    QObject* control(const QString& window, const QString& path) const;

    // Set once in initTestCase. It selects the expected side of each Russian and English pair.
    bool english_ = false;
    // Installed before the windows are built and released after them, so that their texts are
    // looked up in the chosen language.
    std::unique_ptr<InstalledTranslations> translations_;
    // Handed to makeMainWindow. It is declared before form1_, so it also outlives the form when
    // the members are destroyed.
    Recorded recorded_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TAboutBox> aboutBox_;
};

// The order matters: the language is checked first, then the translations are installed, and only
// then are the windows built, because that is when they take their texts. If this function fails,
// QTest runs none of the tests.
void TestTranslations::initTestCase() {
    const QByteArray language = qgetenv("BRELK_EXPECT_LANGUAGE");
    // An unset variable fails the run. Otherwise english_ would be false and the run would quietly
    // expect Russian.
    QVERIFY2(language == "en" || language == "ru", "BRELK_EXPECT_LANGUAGE must be en or ru");
    english_ = language == "en";
    translations_ = std::make_unique<InstalledTranslations>(chooseUiLanguage(userUiLanguages()));
    form1_ = makeMainWindow(recorded_);
    form2_ = std::make_unique<TForm2>();
    aboutBox_ = std::make_unique<TAboutBox>();
    QVERIFY(QTest::qWaitForWindowExposed(form1_.get()));
}

// Undoes initTestCase in reverse, so no window is left when the translations go.
void TestTranslations::cleanupTestCase() {
    aboutBox_.reset();
    form2_.reset();
    form1_.reset();
    translations_.reset();
}

QObject* TestTranslations::control(const QString& window, const QString& path) const {
    // Any name other than Form1 and Form2 means the About box.
    QObject* object = window == "Form1"   ? static_cast<QObject*>(form1_.get())
                      : window == "Form2" ? static_cast<QObject*>(form2_.get())
                                          : static_cast<QObject*>(aboutBox_.get());
    // Each step searches below the object found by the step before. That tells apart children of
    // the same name, such as item0 in RadioGroup1 and in RadioGroup2. Once a name is missing the
    // result stays null, and the caller checks for it.
    for (const QString& name : path.split('/', Qt::SkipEmptyParts)) {
        object = object == nullptr ? nullptr : object->findChild<QObject*>(name);
    }
    return object;
}

// The rows fix the order of precedence: of LC_ALL, LC_MESSAGES and LANG the first that is set
// gives the one locale, and the entries of LANGUAGE go ahead of it. Names are passed on as they
// are, encoding suffix included.
void TestTranslations::environmentNamesTheLanguages_data() {
    QTest::addColumn<QStringList>("environment"); // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    QTest::addColumn<QStringList>("languages");
    QTest::newRow("none") << QStringList{"", "", "", ""} << QStringList{};
    QTest::newRow("LANG") << QStringList{"", "", "", "ru_RU.UTF-8"} << QStringList{"ru_RU.UTF-8"};
    QTest::newRow("LC_MESSAGES over LANG")
        << QStringList{"", "", "en_GB.UTF-8", "ru_RU.UTF-8"} << QStringList{"en_GB.UTF-8"};
    QTest::newRow("LC_ALL over both")
        << QStringList{"", "C.UTF-8", "en_GB.UTF-8", "ru_RU.UTF-8"} << QStringList{"C.UTF-8"};
    QTest::newRow("LANGUAGE ahead")
        << QStringList{"en_US", "ru_RU.UTF-8", "", ""} << QStringList{"en_US", "ru_RU.UTF-8"};
    // "de_DE::ru:" splits into de_DE, an empty entry, ru and another empty entry. Two remain, and
    // the locale from LANG follows them.
    QTest::newRow("LANGUAGE list, empty entries dropped")
        << QStringList{"de_DE::ru:", "", "", "en_US.UTF-8"}
        << QStringList{"de_DE", "ru", "en_US.UTF-8"};
}

void TestTranslations::environmentNamesTheLanguages() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, languages);
    const char* const names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // The variables belong to the whole process, so their values are kept for the tests that
    // follow.
    QList<QByteArray> saved;
    for (int i = 0; i < 4; ++i) {
        saved << qgetenv(names[i]);
        // An empty string in a row means that the variable is not set at all.
        environment[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], environment[i].toUtf8());
    }
    const std::vector<std::string> found = userUiLanguages();
    // Restored before the comparison, because a failing QCOMPARE leaves the function at once and
    // would leave the changed variables behind.
    for (int i = 0; i < 4; ++i) {
        // qgetenv() gives a null array for an unset variable and an empty one for a variable set
        // to nothing. Testing isNull() puts each back as it was.
        saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
    }
    QStringList shown;
    for (const std::string& language : found) {
        shown << QString::fromStdString(language);
    }
    QCOMPARE(shown, languages);
}

void TestTranslations::windowsSpeakTheLanguage_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control"); // a path of object names below the window
    QTest::addColumn<QString>("kind");    // caption, spoken (accessible name), tab, header
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    // The row's name is built from window, control and kind, so a failure shows which text is
    // wrong. The kind has to be part of it, since one control can have several rows, as
    // StringGrid1 does.
    const auto row = [](const char* window, const char* control, const char* kind,
                        const char* russian, const char* english) {
        QTest::addRow("%s %s %s", window, control, kind)
            << window << control << kind << QString::fromUtf8(russian) << english;
    };
    // The number at the end of a tab or header kind is the index of the tab or column, counted
    // from 0.
    row("Form1", "PageControl1", "tab0", "Поиск", "Search");
    row("Form1", "PageControl1", "tab1", "Сортировка", "Sort");
    row("Form1", "N1", "caption", "Файл", "File");
    row("Form1", "N2", "caption", "Выход", "Exit");
    row("Form1", "N3", "caption", "О программе", "About");
    row("Form1", "ProgressBar1", "spoken", "Ход сортировки", "Sort progress");
    row("Form1", "GroupBox3", "caption", "Папка:", "Folder:");
    row("Form1", "Select1", "caption", "Выбрать", "Choose");
    // This is the text the field holds before a folder is chosen, so no earlier test may leave a
    // folder chosen in the shared form.
    row("Form1", "Edit2", "text", "НЕ ВЫБРАНА", "NOT CHOSEN");
    row("Form1", "Edit2", "spoken", "Папка поиска", "Search folder");
    row("Form1", "GroupBox1", "caption", "Параметры поиска:", "Search options:");
    row("Form1", "Label1", "caption", "Тип файла:", "File type:");
    row("Form1", "FindBut", "caption", "Поиск", "Search");
    row("Form1", "cancel1", "caption", "Отмена", "Cancel");
    row("Form1", "AddBox1", "caption", "Добавлять", "Append");
    row("Form1", "clear", "spoken", "Очистить список", "Clear the list");
    row("Form1", "GroupBox6", "caption", "Статус:", "Status:");
    row("Form1", "StatusText1", "caption", "Статус поиска", "Search status");
    row("Form1", "Label2", "caption", "В списке:", "In the list:");
    row("Form1", "Label6", "caption", "Затрачено времени:", "Time taken:");
    row("Form1", "GroupBox2", "caption", "Результаты:", "Results:");
    row("Form1", "StringGrid1", "spoken", "Найденные файлы", "Found files");
    row("Form1", "StringGrid1", "header0", "№", "No.");
    row("Form1", "StringGrid1", "header1", "Файл", "File");
    row("Form1", "StringGrid1", "header2", "Создан", "Created");
    row("Form1", "StringGrid1", "header3", "Изменен", "Modified");
    row("Form1", "StringGrid1", "header4", "Расш.", "Ext.");
    row("Form1", "GroupBox4", "caption", "Папка:", "Folder:");
    row("Form1", "Select2", "caption", "Выбрать", "Choose");
    row("Form1", "Edit1", "spoken", "Папка назначения", "Destination folder");
    row("Form1", "MonthChk", "caption", "Месяц", "Month");
    row("Form1", "DayChk", "caption", "Число", "Day");
    row("Form1", "RadioGroup1", "caption", "Сортировать по:", "Sort by:");
    // The path goes through the group, because RadioGroup2 has items named item0 and item1 as
    // well.
    row("Form1", "RadioGroup1/item0", "caption", "Дате изменения", "Date modified");
    row("Form1", "RadioGroup1/item1", "caption", "Дате создания", "Date created");
    row("Form1", "RadioGroup1/item2", "caption", "Расширению", "Extension");
    row("Form1", "RadioGroup1/item3", "caption", "Дате съёмки", "Date taken");
    row("Form1", "RadioGroup2", "caption", "Файлы", "Files");
    row("Form1", "RadioGroup2/item0", "caption", "Копировать", "Copy");
    row("Form1", "RadioGroup2/item1", "caption", "Переместить", "Move");
    row("Form1", "SkipIdenticalChk", "caption", "Пропускать одинаковые", "Skip identical files");
    row("Form1", "SkipClutterChk", "caption", "Пропускать служебные файлы", "Skip system files");
    row("Form1", "CompanionsChk", "caption", "Спутники со снимком", "With companions");
    row("Form1", "LayoutLabel", "caption", "Вид папок:", "Folder layout:");
    row("Form1", "GroupBox5", "caption", "Состояние:", "Progress:");
    // The space at the start belongs to the text in both languages and is compared with it.
    row("Form1", "Label4", "caption", " Статус сортировки", " Sort status");
    row("Form1", "SortBut", "caption", "Сортировать", "Sort");
    row("Form1", "Cancel2", "caption", "Отмена", "Cancel");
    // With an empty path the row tests the window itself, and its caption is the window title.
    row("Form2", "", "caption", "Выбор папки", "Choose a folder");
    row("Form2", "GroupBox3", "caption", "Папки:", "Folders:");
    row("Form2", "FolderView", "spoken", "Папки", "Folders");
    row("Form2", "FolderView", "header0", "Папка", "Folder");
    row("Form2", "OKbtn1", "caption", "OK", "OK");
    row("Form2", "Cancel3", "caption", "Отмена", "Cancel");
    row("AboutBox", "", "caption", "О программе", "About");
    row("AboutBox", "ProgramIcon", "spoken", "Значок программы", "Program icon");
    // The macros are string literals joined at compile time, so the name and the version are not
    // repeated in this table and can't fall behind it.
    row("AboutBox", "Label1", "caption", "Автор: " BRELK_AUTHOR_NAME, "Author: " BRELK_AUTHOR_NAME);
    row("AboutBox", "Label3", "caption", "Версия: " BRELK_VERSION, "Version: " BRELK_VERSION);
}

void TestTranslations::windowsSpeakTheLanguage() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, kind);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    // QFETCH has just declared a local variable named control, which hides the method. That is why
    // it is called through this.
    QObject* object = this->control(window, control);
    QVERIFY2(object != nullptr, qPrintable(control));
    QString shown;
    // The kind decides how the text is read and must suit the control's class, as the casts below
    // are used without a check. A kind that matches no branch leaves the text empty and fails the
    // comparison.
    if (kind == "caption") {
        shown = captionOf(object);
    } else if (kind == "text") {
        shown = qobject_cast<QLineEdit*>(object)->text();
    } else if (kind == "spoken") {
        shown = qobject_cast<QWidget*>(object)->accessibleName();
    } else if (kind.startsWith("tab")) {
        // For "tab1" mid(3) leaves "1", the second tab. For "header4" mid(6) leaves "4" in the
        // same way, the fifth column.
        shown = qobject_cast<QTabWidget*>(object)->tabText(kind.mid(3).toInt());
    } else if (kind.startsWith("header")) {
        shown = qobject_cast<QAbstractItemView*>(object)
                    ->model()
                    ->headerData(kind.mid(6).toInt(), Qt::Horizontal)
                    .toString();
    }
    QCOMPARE(shown, expected(russian, english));
}

// What the table above does not name: no caption, spoken name, tip, tab or header of the three
// windows stays Russian in English, so a new text left out of tr() shows here.
void TestTranslations::noRussianLeftInEnglish() {
    // In a Russian run each text would count as a fault, so the test has a meaning only in
    // English.
    if (!english_) {
        QSKIP("Russian is the language the texts are written in");
    }
    const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    QStringList russian;
    // Gathers each finding with the object's name and the kind of text, so all untranslated texts
    // show up in one run.
    const auto check = [&](QObject* object, const QString& what, const QString& text) {
        if (text.contains(cyrillic)) {
            russian << object->objectName() + " " + what + ": " + text;
        }
    };
    for (QWidget* window :
         {static_cast<QWidget*>(form1_.get()), static_cast<QWidget*>(form2_.get()),
          static_cast<QWidget*>(aboutBox_.get())}) {
        // findChildren() does not return the window it is called on, so the window is added for
        // its own title and tips.
        QList<QObject*> objects = window->findChildren<QObject*>();
        objects << window;
        for (QObject* object : objects) {
            // One object can pass several of the checks below: a line edit is tested for its
            // spoken name and tip as a widget, and then for its text.
            check(object, "caption", captionOf(object));
            if (auto* widget = qobject_cast<QWidget*>(object)) {
                check(object, "spoken", widget->accessibleName());
                check(object, "spoken", widget->accessibleDescription());
                check(object, "tip", widget->toolTip());
            }
            // An action is no QWidget, so its tooltip is not reached by the widget checks above.
            if (auto* action = qobject_cast<QAction*>(object)) {
                check(object, "tip", action->toolTip());
            }
            if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
                for (int i = 0; i < tabs->count(); ++i) {
                    check(object, "tab", tabs->tabText(i));
                }
            }
            if (auto* edit = qobject_cast<QLineEdit*>(object)) {
                check(object, "text", edit->text());
            }
            // Column headers come from the model and are not child objects with a caption, so they
            // are asked for one by one.
            if (auto* view = qobject_cast<QAbstractItemView*>(object)) {
                for (int i = 0; i < view->model()->columnCount(); ++i) {
                    check(object, "header",
                          view->model()->headerData(i, Qt::Horizontal).toString());
                }
            }
        }
    }
    QVERIFY2(russian.isEmpty(), qPrintable(russian.join('\n')));
}

// Qt's own texts follow too: Russian from Qt's translation on a Russian desktop, Qt's English
// elsewhere.
void TestTranslations::qtStandardButtonsFollow() {
    // The box is created here, after the translations were installed, and no caption is set on it.
    // What the button shows is therefore the text Qt itself supplies.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(),
             expected(QStringLiteral("Отмена"), QStringLiteral("Cancel")));
}

// Every text of the .ts has its English, with the same placeholders as the Russian, and the
// program answers with it (or, on a Russian desktop, with the Russian as written).
void TestTranslations::everyMessageIsFinishedAndEmbedded() {
    const std::vector<Message> messages = readTsFile(QStringLiteral(BRELK_TS_FILE));
    // Guards against an empty or half-read file, with which the loop below would find no faults
    // and pass.
    QVERIFY(messages.size() > 100);
    QStringList faults;
    for (const Message& message : messages) {
        const QString where = message.context + " \"" + message.source + "\"";
        // A counted text needs English's two forms and any other text one. contains(QString())
        // also finds empty translations, because a null QString equals an empty one.
        const bool complete = message.finished &&
                              message.translations.size() == (message.numerus ? 2 : 1) &&
                              !message.translations.contains(QString());
        if (!complete) {
            // An incomplete message is skipped from here on, since the code below indexes its
            // forms.
            faults << where + ": unfinished";
            continue;
        }
        for (const QString& translation : message.translations) {
            if (placeholdersOf(translation) != placeholdersOf(message.source)) {
                faults << where + ": placeholders differ in \"" + translation + "\"";
            }
        }
        const QByteArray context = message.context.toUtf8();
        const QByteArray source = message.source.toUtf8();
        // English's two forms: one, and every other count.
        for (const int count : message.numerus ? QList<int>{1, 7} : QList<int>{-1}) {
            // The bool serves as an index: count 1 takes form 0, count 7 takes form 1 because
            // numerus is true, and -1 takes form 0 because it is false. In a Russian run the
            // source text is wanted whatever the count.
            QString want =
                english_ ? message.translations[count == 1 ? 0 : message.numerus] : message.source;
            // QCoreApplication::translate() puts the number in for %n, so the same is done to the
            // wanted text before the two are compared.
            want.replace(QLatin1String("%n"), QString::number(count));
            const QString got = QCoreApplication::translate(context, source, nullptr, count);
            if (got != want) {
                faults << where + ": answered \"" + got + "\"";
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// brelk_ru.ts holds Russian's three forms (one, few, many: 1, 2, 5) for every text with a count,
// and they are the ones shown, in either language's run when no other translation has the text.
void TestTranslations::everyRussianPluralFormIsFilled() {
    const std::vector<Message> messages = readTsFile(QStringLiteral(BRELK_RU_TS_FILE));
    // The texts with a count are taken from the main .ts file, and the Russian file has to list
    // exactly these: one missing, one too many or one listed twice fails the comparison below.
    QStringList counted;
    for (const Message& message : readTsFile(QStringLiteral(BRELK_TS_FILE))) {
        if (message.numerus) {
            counted << message.context + " \"" + message.source + "\"";
        }
    }
    // Without this, two empty files would agree with each other and the test would pass.
    QVERIFY(!counted.isEmpty());
    QStringList faults;
    QStringList listed;
    for (const Message& message : messages) {
        const QString where = message.context + " \"" + message.source + "\"";
        // Listed before it is checked, so a text with bad forms is reported as a fault and not as
        // missing from the file as well.
        listed << where;
        if (!message.numerus || !message.finished || message.translations.size() != 3 ||
            message.translations.contains(QString())) {
            faults << where + ": not three finished plural forms";
            continue;
        }
        const QByteArray context = message.context.toUtf8();
        const QByteArray source = message.source.toUtf8();
        for (qsizetype form = 0; form < 3; ++form) {
            const QString& translation = message.translations[form];
            if (placeholdersOf(translation) != placeholdersOf(message.source)) {
                faults << where + ": placeholders differ in \"" + translation + "\"";
            }
            // One count stands for each form, in the order of the file: 1 for form 0, 2 for form 1
            // and 5 for form 2.
            const int count = QList<int>{1, 2, 5}[form];
            const QString got = russianPluralForms().translate(context, source, nullptr, count);
            // Here the translator is asked directly and the answer still holds its %n, so it is
            // compared with the text of the file unchanged. In everyMessageIsFinishedAndEmbedded
            // the number had to be filled in first.
            if (got != translation) {
                faults << where + ": " + QString::number(count) + " answered \"" + got + "\"";
            }
        }
    }
    // The two files may hold their texts in different orders, so both lists are sorted before they
    // are compared.
    listed.sort();
    counted.sort();
    QCOMPARE(listed, counted);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestTranslations::captionsFitTheirControls_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("tab");
    QTest::newRow("main window, search tab") << "Form1" << 0;
    QTest::newRow("main window, sort tab") << "Form1" << 1;
    // The dialogs have no tabs to choose from; -1 is a filler that the test does not read for
    // them.
    QTest::newRow("folder dialog") << "Form2" << -1;
    QTest::newRow("About box") << "AboutBox" << -1;
}

// At the design geometry, in the fonts in use: each caption whole, the texts that change at
// their widest.
void TestTranslations::captionsFitTheirControls() {
    QFETCH(QString, window);
    QFETCH(int, tab);
    QWidget* shown = window == "Form1"   ? static_cast<QWidget*>(form1_.get())
                     : window == "Form2" ? static_cast<QWidget*>(form2_.get())
                                         : static_cast<QWidget*>(aboutBox_.get());
    if (window == "Form1") {
        testing::control<QTabWidget>(*form1_, "PageControl1")->setCurrentIndex(tab);
    }
    // A window has its final geometry only once it is shown, so it is shown and waited for before
    // anything is measured.
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // Of the main window only the page of the chosen tab is measured. The other page gets its own
    // row, in which it is the one in front.
    QStringList cut = cutCaptions(
        window == "Form1" ? testing::control<QTabWidget>(*form1_, "PageControl1")->widget(tab)
                          : shown);
    if (window == "Form1") {
        cut << cutCaptions(testing::control<QTabWidget>(*form1_, "PageControl1")->tabBar());
        // Puts a text into the label for a moment, measures it in place and restores the old text.
        // All controls of the parent are measured again, so the reports are filtered by the
        // label's name to keep the others from being listed twice.
        const auto widest = [&](QLabel* label, const QString& text) {
            const QString before = label->text();
            label->setText(text);
            cut << cutCaptions(label->parentWidget()).filter(label->objectName());
            label->setText(before);
        };
        if (tab == 0) {
            widest(testing::control<QLabel>(*form1_, "StatusText1"), TForm1::tr("Идет поиск..."));
            widest(testing::control<QLabel>(*form1_, "StatusText1"), TForm1::tr("Поиск завершен"));
            widest(testing::control<QLabel>(*form1_, "Label2"),
                   TForm1::tr("В списке: %1").arg(9999999));
            // "23:59:59:999": the hours wrap at a day.
            form1_->ShowElapsedTime(std::chrono::steady_clock::now() - std::chrono::hours(24) +
                                    std::chrono::milliseconds(1));
            // ShowElapsedTime has already written the longest time into the label, so its own text
            // is handed back to be measured.
            widest(testing::control<QLabel>(*form1_, "Label6"),
                   testing::control<QLabel>(*form1_, "Label6")->text());
        } else {
            // The longest a sort's status line gets: every count, and both modes. What its two
            // lines can't hold is left to "…", the tooltip and the report.
            const auto summaryShown = [&](const SortSummary& summary) {
                form1_->showSortSummary(summary);
                cut << cutCaptions(testing::control<QLabel>(*form1_, "Label4")->parentWidget())
                           .filter(testing::control<QLabel>(*form1_, "Label4")->objectName());
                const QString whole = textOf(sortSummaryText(summary));
                // A shortened line must end in "; …", so it breaks between two parts of the
                // summary and not within one. chopped(1) takes off just the "…", and what is left
                // must be the beginning of the whole text. The tooltip then has to give the whole.
                if (testing::control<QLabel>(*form1_, "Label4")->text() != whole) {
                    QVERIFY(testing::control<QLabel>(*form1_, "Label4")
                                ->text()
                                .endsWith(QStringLiteral("; …")));
                    QVERIFY(whole.startsWith(
                        testing::control<QLabel>(*form1_, "Label4")->text().chopped(1)));
                    QCOMPARE(testing::control<QLabel>(*form1_, "Label4")->toolTip(), whole);
                }
            };
            SortSummary most;
            most.identical = most.clutter = most.undated = most.unreadable = most.namedDate =
                1000000;
            most.copied = 1000000;
            // The number of failed files is the size of this list, so it is filled with a million
            // default entries just to be counted.
            most.failures.resize(1000000);
            summaryShown(most);
            // One unreadable file and then none change the length of the text, so the place where
            // it is shortened can move. The rules checked in summaryShown must hold wherever it
            // falls.
            most.unreadable = 1;
            summaryShown(most);
            most.unreadable = 0;
            summaryShown(most);
            // A summary that fits is shown whole, with no tooltip.
            SortSummary few;
            // Two short parts, 3 files copied and 2 system files skipped. The tooltip must also be
            // empty again, though the summaries before this one may have set it.
            few.copied = 3;
            few.clutter = 2;
            summaryShown(few);
            QCOMPARE(testing::control<QLabel>(*form1_, "Label4")->text(),
                     textOf(sortSummaryText(few)));
            QCOMPARE(testing::control<QLabel>(*form1_, "Label4")->toolTip(), QString());
        }
        // The later tests use the same form, so the trial texts are cleared from it.
        form1_->ResetToIdle();
    } else {
        shown->hide();
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

void TestTranslations::failureReasonsKeepTheNamesBytes() {
    QCOMPARE(textOf(errorText(ENOENT)), expected("Файл не найден", "File not found"));
    // No system error has this number, so the general text with the number in it must be used.
    QCOMPARE(textOf(errorText(12345)), expected("Системная ошибка № 12345", "System error 12345"));
    QCOMPARE(textOf(failureText(failureOf(FailureKind::Cancelled))),
             expected("Отменено пользователем", "Cancelled by the user"));

    // A file where a folder should be, its name no UTF-8 and holding a placeholder.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name is a trap for two mistakes: decoding it would lose the byte E9, and filling
    // placeholders in several passes would replace the %2 and %1 that belong to the name.
    const std::string path = bytes(dir.path()) + "/caf\xe9 %2 %1";
    // A plain file already stands at the path, so ensureFolder() has to fail and give the reason
    // tested below.
    QVERIFY(createFile(path, "x"));
    const Status made = ensureFolder(path);
    QVERIFY(!made);
    // Joined byte by byte without any formatting, so the path stands in the wanted text exactly as
    // it is on disk.
    const std::string want = english_ ? "“" + path + "” exists but is not a folder"
                                      : "«" + path + "» существует, но это не папка";
    // Compared as bytes, because in a QString the E9 would be U+FFFD on both sides and a damaged
    // name could pass as a match.
    QCOMPARE(QByteArray::fromStdString(failureText(made.reason())),
             QByteArray::fromStdString(want));
    // QTemporaryDir can't remove a name that is no UTF-8.
    QCOMPARE(::unlink(path.c_str()), 0);

    // Two names, each whole.
    const std::string twice =
        failureText(failureFromError(ENOSPC, "/a/%2\xff", FailureStep::MakingFolder));
    // The reason is filled in as well as the name. If the name's own %2 were taken for a
    // placeholder, "No space left on the disk" would end up inside the quotation marks.
    QCOMPARE(QByteArray::fromStdString(twice),
             QByteArray::fromStdString(
                 english_ ? "Could not create the folder “/a/%2\xff”: No space left on the disk"
                          : "Не удалось создать папку «/a/%2\xff»: Нет места на диске"));
}

// Each row gives the counts of one sort and the whole line in both languages. Parts with a count
// of zero are left out, except the first, which says how many files were copied or moved even if
// that is none.
void TestTranslations::sortSummaryCountsInTheLanguage_data() {
    QTest::addColumn<int>("copied");
    QTest::addColumn<int>("moved");
    QTest::addColumn<int>("identical");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("undated");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    QTest::newRow("nothing") << 0 << 0 << 0 << 0 << 0 << "Скопировано 0 файлов"
                             << "0 files copied";
    QTest::newRow("one copied") << 1 << 0 << 0 << 0 << 0 << "Скопировано 1 файл"
                                << "1 file copied";
    // Russian's singular form for 21, English's plural.
    QTest::newRow("21 moved") << 0 << 21 << 0 << 0 << 0 << "Перемещено 21 файл"
                              << "21 files moved";
    QTest::newRow("3 moved") << 0 << 3 << 0 << 0 << 0 << "Перемещено 3 файла"
                             << "3 files moved";
    // After "Не обработано:" the number stands alone, so Russian needs no plural form there, while
    // English changes from "1 file failed" to "12 files failed".
    QTest::newRow("one failed") << 2 << 0 << 0 << 1 << 0 << "Скопировано 2 файла; Не обработано: 1"
                                << "2 files copied; 1 file failed";
    QTest::newRow("many failed") << 0 << 5 << 0 << 12 << 0
                                 << "Перемещено 5 файлов; Не обработано: 12"
                                 << "5 files moved; 12 files failed";
    QTest::newRow("one identical")
        << 0 << 0 << 1 << 0 << 0 << "Скопировано 0 файлов; Пропущено одинаковых: 1"
        << "0 files copied; 1 identical file skipped";
    QTest::newRow("many identical")
        << 0 << 0 << 240 << 0 << 0 << "Скопировано 0 файлов; Пропущено одинаковых: 240"
        << "0 files copied; 240 identical files skipped";
    QTest::newRow("one undated")
        << 1 << 0 << 0 << 0 << 1
        << "Скопировано 1 файл; Дата съёмки не найдена у 1 файла: взята дата изменения"
        << "1 file copied; Date taken not found for 1 file: its modification date was used";
    // This part puts the Russian noun in another case: 21 is "Скопировано 21 файл" in the first
    // part but "у 21 файла" here. Each part therefore needs plural forms of its own.
    QTest::newRow("21 undated")
        << 21 << 0 << 0 << 0 << 21
        << "Скопировано 21 файл; Дата съёмки не найдена у 21 файла: взята дата изменения"
        << "21 files copied; Date taken not found for 21 files: their modification dates were "
           "used";
    // 11 ends in 1 like 21, yet Russian gives it the form for many, "11 файлов". A rule that
    // looked at the last digit alone would fail here.
    QTest::newRow("11 undated")
        << 11 << 0 << 0 << 0 << 11
        << "Скопировано 11 файлов; Дата съёмки не найдена у 11 файлов: взята дата изменения"
        << "11 files copied; Date taken not found for 11 files: their modification dates were "
           "used";
    // Also fixes the order of the parts: copied, identical, failed, undated.
    QTest::newRow("all")
        << 5 << 0 << 3 << 1 << 2
        << "Скопировано 5 файлов; Пропущено одинаковых: 3; Не обработано: 1; Дата "
           "съёмки не найдена у 2 файлов: взята дата изменения"
        << "5 files copied; 3 identical files skipped; 1 file failed; Date taken not found for 2 "
           "files: their modification dates were used";
}

void TestTranslations::sortSummaryCountsInTheLanguage() {
    QFETCH(int, copied);
    QFETCH(int, moved);
    QFETCH(int, identical);
    QFETCH(int, failed);
    QFETCH(int, undated);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    SortSummary summary;
    summary.copied = copied;
    summary.moved = moved;
    // The mode decides whether the first part speaks of copying or moving. A row with nothing
    // moved is a copy, so the row of zeros expects "0 files copied".
    summary.mode = moved > 0 ? TransferMode::Move : TransferMode::Copy;
    summary.identical = identical;
    summary.failures.resize(static_cast<std::size_t>(failed));
    summary.undated = undated;
    QCOMPARE(textOf(sortSummaryText(summary)), expected(russian, english));
}

// The test sets one copied file for each of these rows, so the lines all begin alike and differ
// only in the part under test.
void TestTranslations::sortSummaryCountsFilesSetAside_data() {
    QTest::addColumn<int>("clutter");
    QTest::addColumn<int>("named");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    QTest::newRow("one clutter") << 1 << 0 << "Скопировано 1 файл; Пропущено служебных: 1"
                                 << "1 file copied; 1 system file skipped";
    // 21 is used because Russian would want a singular noun with it. The number follows a colon
    // here, so the wording stays the same as for 1.
    QTest::newRow("many clutter") << 21 << 0 << "Скопировано 1 файл; Пропущено служебных: 21"
                                  << "1 file copied; 21 system files skipped";
    QTest::newRow("one named") << 0 << 1 << "Скопировано 1 файл; Дата из имени файла: 1"
                               << "1 file copied; 1 file dated by its name";
    QTest::newRow("many named") << 0 << 3 << "Скопировано 1 файл; Дата из имени файла: 3"
                                << "1 file copied; 3 files dated by their names";
}

void TestTranslations::sortSummaryCountsFilesSetAside() {
    QFETCH(int, clutter);
    QFETCH(int, named);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    SortSummary summary;
    summary.copied = 1;
    summary.clutter = clutter;
    summary.namedDate = named;
    QCOMPARE(textOf(sortSummaryText(summary)), expected(russian, english));
}

void TestTranslations::everyButtonHasItsOwnLetter_data() {
    QTest::addColumn<int>("tab");
    QTest::newRow("search") << 0;
    QTest::newRow("sort") << 1;
}

// Alt and a letter reach every button, check box and radio item of a tab, and a labelled box
// through its label; no two of a tab share a letter, in the language shown.
void TestTranslations::everyButtonHasItsOwnLetter() {
    QFETCH(int, tab);
    QWidget* page = testing::control<QTabWidget>(*form1_, "PageControl1")->widget(tab);
    QStringList faults;
    // Maps each letter to the caption that holds it, so that a clash can name both sides.
    QMap<QChar, QString> taken;
    const auto take = [&](QWidget* widget, const QString& caption) {
        // "&Отмена" gives Alt+О, and a caption without a marked letter gives an empty sequence,
        // which is a fault in itself.
        const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
        if (mnemonic.isEmpty()) {
            faults << widget->objectName() + " has no letter: " + caption;
            return;
        }
        // Brought to upper case, so that "o" and "O" count as the same key.
        const QChar letter = QChar(mnemonic[0].key()).toUpper();
        if (taken.contains(letter)) {
            faults << QStringLiteral("%1 and %2 share %3").arg(taken[letter], caption, letter);
        }
        // After a clash the newer caption holds the letter, so a third control with it is reported
        // against the second.
        taken[letter] = caption;
    };
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        // isVisibleTo(page) asks whether the button would be visible if the page were. The tab
        // that is not in front is thus tested too, and buttons hidden on purpose are left out.
        if (button->isVisibleTo(page)) {
            take(button, button->text());
        }
    }
    for (QLabel* label : page->findChildren<QLabel*>()) {
        // A label's letter moves the focus to its buddy, so a label without one takes up no
        // letter.
        if (label->buddy() != nullptr) {
            take(label, label->text());
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestTranslations::missingTranslationWarnsAndGoesOn() {
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // The message has to be announced before it is caused. QTest also fails the test if the
    // warning never comes, so this line checks the warning as well as silencing it. The path is
    // escaped because it is used inside a regular expression.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("qtbase_ru was not found in ") +
                                            QRegularExpression::escape(empty.path())));
    // Held in a variable so that it stays installed while the text is looked up below; a temporary
    // would be gone by then.
    const InstalledTranslations none(UiLanguage::Russian, empty.path());
    // The texts stay as the translation installed before.
    QCOMPARE(TForm1::tr("&Отмена"), expected(QStringLiteral("&Отмена"), QStringLiteral("C&ancel")));
}

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
