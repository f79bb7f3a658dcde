// SPDX-License-Identifier: GPL-3.0-or-later
// The contact link: what is handed to the desktop, and what the caller hears back.
#include "platform/desktop/mail_link.h"

#include <QTest>

// Puts a recording function in place of the desktop's URL opener, calls openMailLink() and checks
// that exactly one mailto URL went out and that the opener's answer came back unchanged.
class MailLinkTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each row: the opener set by the test refers to that row's local variables, which
    // are gone by then.
    void cleanup() { brelk::setUrlOpener({}); }

    void opensAMailtoLink_data();
    void opensAMailtoLink();
};

void MailLinkTest::opensAMailtoLink_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("taken");
    QTest::newRow("plain, taken") << "author@example.org" << true;
    QTest::newRow("plain, no mail program") << "author@example.org" << false;
    QTest::newRow("Cyrillic domain") << "автор@пример.рф" << true;
}

void MailLinkTest::opensAMailtoLink() {
    QFETCH(QString, address);
    QFETCH(bool, taken);
    QList<QUrl> opened;
    brelk::setUrlOpener([&](const QUrl& url) {
        opened << url;
        return taken;
    });

    QCOMPARE(brelk::openMailLink(address), taken);

    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().scheme(), QStringLiteral("mailto"));
    // path() gives decoded text, so the Cyrillic address has to come back letter for letter.
    QCOMPARE(opened.first().path(), address);
}

QTEST_MAIN(MailLinkTest)
#include "test_mail_link.moc"
