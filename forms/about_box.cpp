// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/about_box.h"

#include "brelk_config.h"
#include "forms/app_font.h"
#include "forms/named_control.h"
#include "platform/desktop/mail_link.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace brelk {

namespace {

// Builds a fixed-size dialog at pixel positions and makes one of its labels, Label7, act as a mail
// link. The constructor creates the controls and installs the dialog as that label's event filter.
// The filter turns enter, leave and left-button release into calls of the Label7 handlers, which
// recolour the text or open the link. When the program shows the dialog, showEvent centres it on
// its screen.
constexpr int kFontPixels = 11;

// Sets the place only; the size waits for adjustSize in the constructor, when each label has its
// final font.
QLabel* label(const QString& text, const char* name, QWidget* parent, int left, int top) {
    auto* result = named(new QLabel(text, parent), name);
    result->move(left, top);
    return result;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("О программе"));
    setFont(msSansSerif(kFontPixels));
    setFixedSize(296, 165);

    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setGeometry(8, 8, 281, 113);
    // A lowered outer bevel around a raised inner one.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);
    // The labels inside the panel inherit this font rather than the dialog's, unless they set
    // their own.
    Panel1->setFont(tahoma(kFontPixels));

    ProgramIcon = named(new QLabel(Panel1), "ProgramIcon");
    ProgramIcon->setGeometry(8, 8, 32, 32);
    ProgramIcon->setPixmap(programIcon().pixmap(32, 32));
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setAccessibleName(tr("Значок программы"));

    ProductName = label(QStringLiteral("Brelk"), "ProductName", Panel1, 125, 10);
    ProductName->setFont(tahoma(kFontPixels, true));
    Label1 =
        label(tr("Автор: %1").arg(QString::fromUtf8(BRELK_AUTHOR_NAME)), "Label1", Panel1, 56, 32);
    Label2 = label(QStringLiteral("E-mail:"), "Label2", Panel1, 59, 50);
    Label7 = label(QString::fromUtf8(BRELK_AUTHOR_EMAIL), "Label7", Panel1, 94, 50);
    Label7->setFont(tahoma(kFontPixels));
    Label7->setCursor(Qt::PointingHandCursor);
    // A plain QLabel has no signals for hovering or clicking, so the dialog watches its events.
    Label7->installEventFilter(this);
    setLinkColour(Qt::blue);
    Label3 = label(tr("Версия: %1").arg(QStringLiteral(BRELK_VERSION)), "Label3", Panel1, 52, 66);
    Label4 = label(QStringLiteral("2006"), "Label4", Panel1, 128, 96);
    // Must follow the font changes, because the size comes from text and font, and precede the
    // move below, which reads the right edge of Label2. If that edge lies at 100, Label7 goes from
    // 94 to 104.
    for (QLabel* text : {ProductName, Label1, Label2, Label7, Label3, Label4}) {
        text->adjustSize();
    }
    // The places suit Tahoma; a wider fallback font would run "E-mail:" into the address.
    Label7->move(std::max(Label7->x(), Label2->geometry().right() + 4), Label7->y());

    OKButton = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
    OKButton->setGeometry(111, 132, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::Label7MouseEnter() {
    setLinkColour(Qt::red);
}

void TAboutBox::Label7MouseLeave() {
    setLinkColour(Qt::blue);
}

void TAboutBox::Label7Click() {
    openMailLink(Label7->text());
}

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) {
        return; // shown again by the window system (restored), not by the program
    }
    // Works with the frame, title bar included, since move() places the frame's top left corner.
    // The available geometry leaves out space the desktop reserves, such as a taskbar.
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label7) {
        switch (event->type()) {
        case QEvent::Enter:
            Label7MouseEnter();
            break;
        case QEvent::Leave:
            Label7MouseLeave();
            break;
        case QEvent::MouseButtonRelease: {
            // A click ends with the button released over the address.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Qt sends the release to the widget that got the press, even if the pointer has left
            // it, so dragging off the address before letting go cancels the click. Both the
            // position and rect() are in the label's own coordinates.
            if (mouse->button() == Qt::LeftButton &&
                Label7->rect().contains(mouse->position().toPoint())) {
                Label7Click();
            }
            break;
        }
        default:
            break;
        }
    }
    // The handlers do not consume the event; the label still gets it unless the base class filters
    // it out.
    return QDialog::eventFilter(watched, event);
}

// Changes a copy of the label's palette, so the other colours are kept. WindowText is the role a
// QLabel draws its text with.
void TAboutBox::setLinkColour(const QColor& colour) {
    QPalette palette = Label7->palette();
    palette.setColor(QPalette::WindowText, colour);
    Label7->setPalette(palette);
}

} // namespace brelk
