// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: its texts, its keys, the contact address as a link, and how the main window's
// menu shows it.
#include "forms/about_box.h"
#include "forms/main_form.h"
#include "platform/desktop/mail_link.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

using brelk::TAboutBox;
using brelk::TForm1;

namespace {

// Reads the colour from the palette's WindowText role, which is what a label draws its text with,
// so the tests see the change without grabbing pixels.
QColor linkColour(const TAboutBox& box) {
    return box.Label7->palette().color(QPalette::WindowText);
}

// A point of the panel that lies outside the address.
QPoint besideTheLink(const TAboutBox& box) {
    // geometry() is in the coordinates of the label's parent, so callers pass this point to
    // mouseMove together with Panel1.
    return box.Label2->geometry().topLeft();
}

// Measures the window with its frame against the part of the screen that panels leave free. The
// two distances are added, so an offset of (1, 1) passes with 2 and (2, 1) fails with 3; that
// slack takes up the rounding of centres to whole pixels.
bool isCentredOnItsScreen(const TAboutBox& box) {
    const QPoint offCentre =
        box.frameGeometry().center() - box.screen()->availableGeometry().center();
    qDebug() << "off the screen's centre by" << offCentre;
    return offCentre.manhattanLength() <= 2;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of its _data(),
// so no row sees a window or an opened address left by another.
class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheProgramAndItsAuthor();
    void enterPressesOk_data();
    void enterPressesOk();
    void linkIsRedOnlyUnderThePointer();
    void clickOnTheLinkOpensAMessage_data();
    void clickOnTheLinkOpensAMessage();
    void isFixedAndCentredOnTheScreen();
    void menuShowsItModelessAndBringsItToTheFront();

private:
    // Not a slot, or Qt Test would run it as a test of its own.
    void showAndActivate();

    std::unique_ptr<TForm1> main_;
    // Owned here; the main window is only given the plain pointer.
    std::unique_ptr<TAboutBox> box_;
    // The addresses the box asked to open, in order; the opener set in init() records them and
    // starts no mail program.
    QList<QUrl> opened_;
};

void AboutBoxTest::init() {
    opened_.clear();
    brelk::setUrlOpener([this](const QUrl& url) {
        opened_ << url;
        return true;
    });
    main_ = std::make_unique<TForm1>();
    box_ = std::make_unique<TAboutBox>();
    main_->setAboutBox(box_.get());
}

void AboutBoxTest::cleanup() {
    // The main window lets go of the box before the box is destroyed, so it never holds a dangling
    // pointer.
    main_->setAboutBox(nullptr);
    box_.reset();
    main_.reset();
    // The recorder captures this object, so it must not stay installed after the test.
    brelk::setUrlOpener({});
}

void AboutBoxTest::showAndActivate() {
    box_->show();
    box_->activateWindow();
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
    // goes on.
    QVERIFY(QTest::qWaitForWindowActive(box_.get()));
}

void AboutBoxTest::showsTheProgramAndItsAuthor() {
    QCOMPARE(box_->windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(box_->ProductName->text(), QStringLiteral("Brelk"));
    QVERIFY(box_->ProductName->font().bold());
    QCOMPARE(box_->Label1->text(),
             QStringLiteral("Автор: ") + QString::fromUtf8(BRELK_AUTHOR_NAME));
    QCOMPARE(box_->Label7->text(), QString::fromUtf8(BRELK_AUTHOR_EMAIL));
    QCOMPARE(box_->Label3->text(), QStringLiteral("Версия: 1.0"));
    QCOMPARE(box_->Label4->text(), QStringLiteral("2006"));
    QCOMPARE(linkColour(*box_), QColor(Qt::blue));
    QCOMPARE(box_->Label7->cursor().shape(), Qt::PointingHandCursor);
    // Whatever the font, the address stands clear of its caption.
    QVERIFY(!box_->Label7->geometry().intersects(box_->Label2->geometry()));
    QVERIFY(box_->Label7->x() >= 94);
    // The icon comes from the resources compiled into the forms library.
    QVERIFY(!box_->ProgramIcon->pixmap().isNull());
    QCOMPARE(box_->ProgramIcon->size(), QSize(32, 32));
}

void AboutBoxTest::enterPressesOk_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("keypad Enter") << Qt::Key_Enter;
}

void AboutBoxTest::enterPressesOk() {
    QFETCH(Qt::Key, key);
    QVERIFY(box_->OKButton->isDefault());
    showAndActivate();
    // Keys go to the widget with the focus, as from a real keyboard; there is one only while the
    // window is active, hence showAndActivate() first.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);

    QTest::keyClick(focus, key);

    QVERIFY(!box_->isVisible());
    // Tells OK from a plain close or Escape, which would hide the box too but leave Rejected.
    QCOMPARE(box_->result(), int(QDialog::Accepted));
}

void AboutBoxTest::linkIsRedOnlyUnderThePointer() {
    showAndActivate();
    // Starts the pointer at a known place, so that the move onto the link is a real entry.
    QTest::mouseMove(box_->Panel1, besideTheLink(*box_));
    QCOMPARE(linkColour(*box_), QColor(Qt::blue));

    QTest::mouseMove(box_->Label7);
    // Retried, because entering and leaving may reach the label only once the event loop has run.
    QTRY_COMPARE(linkColour(*box_), QColor(Qt::red));
    QTest::mouseMove(box_->Panel1, besideTheLink(*box_));
    QTRY_COMPARE(linkColour(*box_), QColor(Qt::blue));

    // A click in between changes nothing of that.
    QTest::mouseMove(box_->Label7);
    QTRY_COMPARE(linkColour(*box_), QColor(Qt::red));
    QTest::mouseClick(box_->Label7, Qt::LeftButton);
    QCOMPARE(linkColour(*box_), QColor(Qt::red));
    QTest::mouseMove(box_->Panel1, besideTheLink(*box_));
    QTRY_COMPARE(linkColour(*box_), QColor(Qt::blue));
}

void AboutBoxTest::clickOnTheLinkOpensAMessage_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releasedOnTheLink");
    QTest::addColumn<bool>("opens");
    QTest::newRow("left click") << Qt::LeftButton << true << true;
    QTest::newRow("right click") << Qt::RightButton << true << false;
    // The label that got the press also gets the release, here 5 pixels left of its edge, so the
    // position of the release has to decide.
    QTest::newRow("left, released beside") << Qt::LeftButton << false << false;
}

void AboutBoxTest::clickOnTheLinkOpensAMessage() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releasedOnTheLink);
    QFETCH(bool, opens);
    showAndActivate();
    const QPoint centre = box_->Label7->rect().center();

    QTest::mousePress(box_->Label7, button, {}, centre);
    QTest::mouseRelease(box_->Label7, button, {},
                        releasedOnTheLink ? centre : QPoint(-5, centre.y()));

    const QList<QUrl> expected{
        QUrl(QStringLiteral("mailto:") + QString::fromUtf8(BRELK_AUTHOR_EMAIL))};
    // Compares the whole list, so an address opened twice fails as well as one not opened.
    QCOMPARE(opened_, opens ? expected : QList<QUrl>{});
}

void AboutBoxTest::isFixedAndCentredOnTheScreen() {
    QCOMPARE(box_->size(), QSize(296, 165));
    // Equal minimum and maximum sizes leave the user nothing to resize.
    QCOMPARE(box_->minimumSize(), box_->maximumSize());
    const Qt::WindowFlags flags = box_->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    // Opened from a main window away from the middle of the screen: centred on the screen still,
    // not over that window.
    main_->move(0, 0);
    main_->show();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
    main_->N3Click();
    QVERIFY(QTest::qWaitForWindowExposed(box_.get()));
    // Without this the next check would prove nothing: a box centred over the main window would
    // pass it too.
    QVERIFY(main_->frameGeometry().center() != box_->screen()->availableGeometry().center());

    QVERIFY(isCentredOnItsScreen(*box_));

    // Moved aside and closed, it comes back in the middle.
    box_->move(10, 10);
    box_->OKButton->click();
    QVERIFY(!box_->isVisible());
    // The same box is shown again, so its place must be worked out at each showing, not just the
    // first.
    main_->N3Click();
    QVERIFY(QTest::qWaitForWindowExposed(box_.get()));
    QVERIFY(isCentredOnItsScreen(*box_));
}

void AboutBoxTest::menuShowsItModelessAndBringsItToTheFront() {
    main_->show();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));

    main_->N3Click();

    // Reached with the box still open: the handler returned without waiting for it to close.
    QVERIFY(box_->isVisible());
    QVERIFY(!box_->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The window system hands over activation in its own time, so this is retried.
    QTRY_COMPARE(QApplication::activeWindow(), box_.get());

    // The main window stays usable, and a second use of the menu brings the same box back up.
    main_->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main_.get());
    // Still open behind the main window, so the next call has to raise a visible box, for which
    // showing it alone would not do.
    QVERIFY(box_->isVisible());
    main_->N3Click();
    QTRY_COMPARE(QApplication::activeWindow(), box_.get());
}

QTEST_MAIN(AboutBoxTest)
#include "test_about_box.moc"
