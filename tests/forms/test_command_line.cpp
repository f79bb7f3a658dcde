// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: read before the application exists, answered by the real program without a
// display, and a folder given on it put into the search tab as its bytes.
#include "brelk_config.h"
#include "forms/command_line.h"
#include "platform/desktop/ui_language_translators.h"
#include "tests/support/gui_fixture.h"

#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>

using namespace brelk;
using namespace brelk::testing;

// Lets the enum be a column type in the data table and be read back by QFETCH. The macro
// specializes a Qt template and therefore stands outside every namespace.
Q_DECLARE_METATYPE(brelk::CommandLine::Action)

namespace {

// Puts the program's name in front, as in argv, so the rows list only what a user types. The
// arguments stay bytes all the way; going through QString would change those that are not UTF-8.
std::vector<std::string> argumentsOf(const QList<QByteArray>& given) {
    std::vector<std::string> arguments{"brelk"};
    for (const QByteArray& argument : given) {
        arguments.push_back(argument.toStdString());
    }
    return arguments;
}

// Only the beginning of the Russian help, for the checks that need to know it is the help and not
// its whole wording.
const char* const kUsage = "Использование: brelk";
// After a usage error, in place of the whole help.
const char* const kTryRussian =
    "По команде «brelk --help» можно получить дополнительную информацию.\n";
const char* const kTryEnglish = "Try 'brelk --help' for more information.\n";

// The help as the program words it in `language`: its own text, with the program's translation
// installed as main() installs it.
QString helpIn(UiLanguage language) {
    // A named local, so the translation is still installed while the message is being worded in
    // the next statement.
    const InstalledTranslations translations(language);
    return QString::fromStdString(parseCommandLine({"brelk", "--help"}, "/").message);
}

} // namespace

// Goes from the inside out: the parser alone, then the wording of the help, then the built program
// as a process, and last the main window with a parsed line applied to it.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void parse_data();
    void parse();
    void helpIsTheTranslatedUsage();
    void programAnswersWithoutDisplay_data();
    void programAnswersWithoutDisplay();
    void folderArgumentFillsTheSearchEdit_data();
    void folderArgumentFillsTheSearchEdit();

private:
    // Declared before form_, so that it outlives the window that reports into it.
    Recorded recorded_;
    std::unique_ptr<TForm1> form_;
};

// Only the folder test makes a window; after the others this resets an empty pointer, which does
// nothing. It also runs when a check has ended the test early.
void TestCommandLine::cleanup() {
    form_.reset();
}

void TestCommandLine::parse_data() {
    using Action = CommandLine::Action;
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<Action>("action");
    // Run: the folder; Error: a fragment of the reason.
    QTest::addColumn<QByteArray>("expected");

    // The current folder has Cyrillic letters itself, so the relative rows also show that it is
    // joined on unchanged.
    const QByteArray home = "/home/ольга";
    QTest::newRow("nothing") << QList<QByteArray>{} << home << Action::Run << QByteArray();
    QTest::newRow("absolute") << QList<QByteArray>{"/srv/фото"} << home << Action::Run
                              << QByteArray("/srv/фото");
    QTest::newRow("absolute, no UTF-8")
        << QList<QByteArray>{"/srv/caf\xe9"} << home << Action::Run << QByteArray("/srv/caf\xe9");
    QTest::newRow("relative") << QList<QByteArray>{"Photos/2006"} << home << Action::Run
                              << home + "/Photos/2006";
    // Single bytes such as 0xE9 here are not valid UTF-8 and must come out exactly as they went
    // in. In the literal, each hex escape ends where the next character is no hex digit, as the
    // "j" after the first one.
    QTest::newRow("relative, no UTF-8")
        << QList<QByteArray>{"d\xe9j\xe0"} << home << Action::Run << home + "/d\xe9j\xe0";
    // With no current folder to join to, the relative name is kept as it was given.
    QTest::newRow("relative, current folder unknown")
        << QList<QByteArray>{"Photos"} << QByteArray() << Action::Run << QByteArray("Photos");
    // The root already ends in a slash, so the result is "/srv" and not "//srv".
    QTest::newRow("relative to the root")
        << QList<QByteArray>{"srv"} << QByteArray("/") << Action::Run << QByteArray("/srv");
    QTest::newRow("dot") << QList<QByteArray>{"."} << home << Action::Run << home;
    QTest::newRow("dot slash") << QList<QByteArray>{"./"} << home << Action::Run << home;
    // Leading "." steps and repeated slashes are dropped before the join, so ".//./Photos" gives
    // the same folder as "Photos".
    QTest::newRow("dot slashes") << QList<QByteArray>{".//./Photos"} << home << Action::Run
                                 << home + "/Photos";
    // After "--" a leading dash no longer marks an option, and "-odd" is a folder name.
    QTest::newRow("dash after --")
        << QList<QByteArray>{"--", "-odd"} << home << Action::Run << home + "/-odd";
    // An empty argument gives an empty folder, the same as no argument, and not the current folder
    // as "." does.
    QTest::newRow("empty folder") << QList<QByteArray>{""} << home << Action::Run << QByteArray();
    // "-platform" takes the next argument as its value, "-style=Fusion" carries its own and
    // "--reverse" has none. If "offscreen" were not skipped, it would be taken for the folder and
    // "/srv" would be one too many.
    QTest::newRow("Qt's options are left to Qt")
        << QList<QByteArray>{"-platform", "offscreen", "-style=Fusion", "/srv", "--reverse"} << home
        << Action::Run << QByteArray("/srv");

    for (const char* help : {"-h", "--help", "-?"}) {
        QTest::newRow(help) << QList<QByteArray>{help} << home << Action::Help << QByteArray();
    }
    // A request for help wins although a folder was given before it.
    QTest::newRow("help beside a folder")
        << QList<QByteArray>{"/srv", "--help"} << home << Action::Help << QByteArray();
    for (const char* version : {"-v", "--version"}) {
        QTest::newRow(version) << QList<QByteArray>{version} << home << Action::Version
                               << QByteArray();
    }

    QTest::newRow("unknown option") << QList<QByteArray>{"--bogus", "/srv"} << home << Action::Error
                                    << QByteArray("неизвестный параметр «--bogus»");
    QTest::newRow("short options are not combined")
        << QList<QByteArray>{"-hv"} << home << Action::Error
        << QByteArray("неизвестный параметр «-hv»");
    // The refused argument is quoted in the message byte for byte, the lone 0xE9 included.
    QTest::newRow("two folders") << QList<QByteArray>{"/a", "/b\xe9"} << home << Action::Error
                                 << QByteArray("лишний аргумент «/b\xe9»");
    QTest::newRow("value on a switch") << QList<QByteArray>{"--version=2"} << home << Action::Error
                                       << QByteArray("не принимает значения");
    QTest::newRow("missing value") << QList<QByteArray>{"-style"} << home << Action::Error
                                   << QByteArray("после «-style» нужно значение");
}

void TestCommandLine::parse() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, current);
    QFETCH(CommandLine::Action, action);
    QFETCH(QByteArray, expected);

    // No translation is installed in this test, so the messages come in the Russian they are
    // written in.
    const CommandLine line = parseCommandLine(argumentsOf(arguments), current.toStdString());
    QCOMPARE(line.action, action);
    // The expected column is read according to the action: the whole folder for Run, a part of the
    // message for Error. The Help and Version rows leave it empty, as their answers are checked
    // here directly.
    switch (action) {
    case CommandLine::Action::Run:
        QCOMPARE(line.folder, expected.toStdString());
        break;
    case CommandLine::Action::Error:
        QVERIFY2(line.message.starts_with("brelk: "), line.message.c_str());
        QVERIFY2(line.message.find(expected.toStdString()) != std::string::npos,
                 line.message.c_str());
        // One line of reason, then where the usage is.
        QVERIFY2(line.message.ends_with(kTryRussian), line.message.c_str());
        // Two line ends in all, one after the reason and one after the hint. A reason that broke
        // over two lines would make it three.
        QCOMPARE(std::count(line.message.begin(), line.message.end(), '\n'), 2);
        break;
    case CommandLine::Action::Help:
        QVERIFY(line.message.starts_with(kUsage));
        break;
    case CommandLine::Action::Version:
        QCOMPARE(line.message, std::string("brelk ") + BRELK_VERSION + "\n");
        break;
    }
}

// The help is written once, in Russian, and comes out in English from the translation; each
// starts with the usage line and names the options and the commands without a window, and the
// English has no Russian left.
void TestCommandLine::helpIsTheTranslatedUsage() {
    // Both texts come from the same call and differ only in the translation installed around it,
    // so a translation that failed to load shows up as two equal texts.
    const QString russian = helpIn(UiLanguage::Russian);
    const QString english = helpIn(UiLanguage::English);
    QVERIFY(russian.startsWith(QString::fromUtf8(kUsage)));
    QVERIFY(english.startsWith(QStringLiteral("Usage: brelk ")));
    QVERIFY(english != russian);
    for (const QString& help : {russian, english}) {
        QVERIFY(help.endsWith('\n'));
        for (const char* option : {"-h, --help", "-v, --version", "brelk sort|undo|journal"}) {
            QVERIFY2(help.contains(QLatin1String(option)), option);
        }
    }
    // One letter from the Cyrillic block is enough to fail, which catches a single string left
    // without a translation in an otherwise English help.
    for (const QChar c : english) {
        QVERIFY2(c.unicode() < 0x0400 || c.unicode() > 0x04FF, qPrintable(english));
    }
}

void TestCommandLine::programAnswersWithoutDisplay_data() {
    QTest::addColumn<QString>("locale");   // LANG and LC_ALL
    QTest::addColumn<QString>("language"); // LANGUAGE
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString ru = "ru_RU.UTF-8";
    const QString en = "en_US.UTF-8";
    // The expected help is worded in this process by the same parser, so the rows compare the
    // program's output in full without keeping a second copy of the text.
    const QString helpRu = helpIn(UiLanguage::Russian);
    const QString helpEn = helpIn(UiLanguage::English);
    const QString tryRu = QString::fromUtf8(kTryRussian);
    const QString tryEn = QString::fromUtf8(kTryEnglish);
    // An answer that was asked for goes to standard output with status 0; a usage error goes to
    // standard error with status 2.
    QTest::newRow("--version") << ru << QString() << QStringList{"--version"} << 0
                               << QString("brelk " BRELK_VERSION "\n") << QString();
    QTest::newRow("--help") << ru << QString() << QStringList{"--help"} << 0 << helpRu << QString();
    QTest::newRow("-h with a folder")
        << ru << QString() << QStringList{"/srv", "-h"} << 0 << helpRu << QString();
    QTest::newRow("unknown option") << ru << QString() << QStringList{"--bogus"} << 2 << QString()
                                    << QString("brelk: неизвестный параметр «--bogus»\n") + tryRu;
    QTest::newRow("two folders") << ru << QString() << QStringList{"/a", "/b"} << 2 << QString()
                                 << QString("brelk: ожидается одна папка, лишний аргумент «/b»\n") +
                                        tryRu;
    QTest::newRow("--help, en_US")
        << en << QString() << QStringList{"--help"} << 0 << helpEn << QString();
    QTest::newRow("unknown option, en_US")
        << en << QString() << QStringList{"--bogus"} << 2 << QString()
        << "brelk: unknown option '--bogus'\n" + tryEn;
    QTest::newRow("option with a value it doesn't take, en_US")
        << en << QString() << QStringList{"--help=yes"} << 2 << QString()
        << "brelk: option '--help=yes' takes no value\n" + tryEn;
    // LANGUAGE wins over the locale, here and in the opposite direction in the next row.
    QTest::newRow("LANGUAGE=en_US over ru_RU")
        << ru << "en_US" << QStringList{"--bogus"} << 2 << QString()
        << "brelk: unknown option '--bogus'\n" + tryEn;
    QTest::newRow("LANGUAGE=ru over en_US")
        << en << "ru" << QStringList{"--help"} << 0 << helpRu << QString();
    // A desktop without a language of its own is no Russian one.
    QTest::newRow("C.UTF-8") << "C.UTF-8" << QString() << QStringList{"--help"} << 0 << helpEn
                             << QString();
}

// The program itself, with no display at all: had it made its QApplication first, Qt would
// have aborted for want of one. It answers in the desktop's language.
void TestCommandLine::programAnswersWithoutDisplay() {
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM is removed along with the display variables: a value such as "offscreen"
    // inherited from the test run would let a QApplication start without a display, and the test
    // could no longer notice one made too early.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_MESSAGES"}) {
        environment.remove(name);
    }
    environment.insert("LANG", locale);
    // LC_ALL overrides LANG and the single LC_ variables, so a locale inherited from the machine
    // running the test does not decide the language.
    environment.insert("LC_ALL", locale);
    environment.insert("LANGUAGE", language);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(BRELK_PROGRAM, arguments);
    // Also false when the program could not be started at all. The limit is one minute.
    QVERIFY(program.waitForFinished(60000));
    // Checked before the output, because a program that aborts ends as a crash, and its exit code
    // would mean nothing.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Each answer on its own stream, whole, and nothing on the other.
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), out);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), err);
    QCOMPARE(program.exitCode(), status);
}

void TestCommandLine::folderArgumentFillsTheSearchEdit_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("UTF-8") << QByteArray("фото 2006");
    QTest::newRow("byte 0xE9, no UTF-8") << QByteArray("caf\xe9");
}

// As main() does it: the parsed command line applied to the main window; then a search of that
// folder finds its file, and a folder typed over it is searched instead.
void TestCommandLine::folderArgumentFillsTheSearchEdit() {
    QFETCH(QByteArray, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string root = bytes(dir.path());
    const std::string folder = root + "/" + name.toStdString();
    // Made with the POSIX call from the raw bytes, as a name with a lone 0xE9 cannot be carried by
    // a QString.
    QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
    QVERIFY(createFile(folder + "/a.jpg", "data"));

    // The name is given relative to the temporary folder, so the parser has to join the two: root,
    // a slash and the name.
    const CommandLine line = parseCommandLine({"brelk", name.toStdString()}, root);
    QCOMPARE(line.action, CommandLine::Action::Run);
    QCOMPARE(line.folder, folder);
    form_ = makeMainWindow(recorded_);
    applyCommandLine(line, *form_);
    // The edit can show only decoded text, in which the byte 0xE9 becomes the replacement
    // character U+FFFD. That text no longer leads back to the folder, which is why the window must
    // still answer with the original bytes in the next check.
    QCOMPARE(control<QLineEdit>(*form_, "Edit2")->text(),
             QString::fromUtf8(folder.data(), qsizetype(folder.size())));
    QCOMPARE(form_->searchFolderBytes(), folder);

    form_->FindButClick();
    // One file gives two rows, and the file is in row 1. Finding it proves that the search went to
    // the real folder and not to the text shown in the edit.
    QTRY_COMPARE(form_->results().rowCount(), 2);
    QCOMPARE(form_->results().cell(ResultsList::Path, 1), folder + "/a.jpg");
    QVERIFY(recorded_.errors.isEmpty());

    // The edit's own text from the moment the user changes it.
    QTest::keyClick(control<QLineEdit>(*form_, "Edit2"), Qt::Key_End);
    QTest::keyClicks(control<QLineEdit>(*form_, "Edit2"), "/x");
    // From here the bytes are the UTF-8 of what the edit shows. For the folder with 0xE9 this now
    // includes the replacement character, encoded as three bytes, and no longer the original byte.
    QCOMPARE(form_->searchFolderBytes(), control<QLineEdit>(*form_, "Edit2")->text().toStdString());
    // Removed by a separate program that works on bytes, since the name inside may have no QString
    // form. The path handed over is that of the temporary folder above it, and 0 means that rm
    // succeeded.
    QCOMPARE(QProcess::execute("rm", {"-rf", dir.path()}), 0);
}

// This process has its own QApplication for the window test; only the program started as a child
// has to do without a display.
QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
