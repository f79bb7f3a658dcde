// SPDX-License-Identifier: GPL-3.0-or-later
// Names on a terminal: quoted as coreutils quotes them only when they hold what a terminal would
// act on or can't show, and always so that a shell reads the quoted form back as the same bytes.
#include "core/quoted_name.h"

#include <QProcess>
#include <QTest>

class TestQuotedName : public QObject {
    Q_OBJECT
private slots:
    void quoted_data();
    void quoted();
};

void TestQuotedName::quoted_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    const auto row = [](const char* title, QByteArray name, const char* expected) {
        QTest::newRow(title) << name << QByteArray(expected);
    };
    row("plain", "photo.jpg", "photo.jpg");
    row("spaces and shell characters can't rewrite a screen", "my $photo (1).jpg",
        "my $photo (1).jpg");
    row("Cyrillic", "фото.jpg", "фото.jpg");
    row("a path with a quote, nothing to hide", "/media/it's.jpg", "/media/it's.jpg");
    row("an escape sequence", "a\033[31mb", "'a'$'\\033''[31mb'");
    row("a newline", "x\ny", "'x'$'\\n''y'");
    row("a newline first", "\nlead", "$'\\n''lead'");
    row("a newline last", "tail\n", "'tail'$'\\n'");
    row("a quote beside a tab", "it's\t", "'it'\\''s'$'\\t'");
    row("an invalid byte", "bad\377z", "'bad'$'\\377''z'");
    row("a C1 control (CSI) in UTF-8", "c1\302\233x", "'c1'$'\\302\\233''x'");
    row("the lettered escapes and DEL", "a\a\b\f\r\v\177", "'a'$'\\a\\b\\f\\r\\v\\177'");
    row("a letter beyond ASCII before a control", "ü\001", "'ü'$'\\001'");
    row("a sequence cut short", "end\320", "'end'$'\\320'");
    row("a backslash stays inside the quotes", "a\\b\033", "'a\\b'$'\\033'");
    row("a whole path", "/media/card/a\033b.jpg", "'/media/card/a'$'\\033''b.jpg'");
}

void TestQuotedName::quoted() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    const std::string quoted = brelk::quotedName(name.toStdString());
    QCOMPARE(QByteArray::fromStdString(quoted), expected);
    if (expected == name) {
        return; // shown as it is
    }
    // A quoted name pasted into a shell names the file.
    QProcess bash;
    bash.start("bash", {"-c", "printf %s " + QString::fromUtf8(expected)});
    QVERIFY(bash.waitForFinished());
    QCOMPARE(bash.readAllStandardOutput(), name);
}

QTEST_GUILESS_MAIN(TestQuotedName)
#include "test_quoted_name.moc"
