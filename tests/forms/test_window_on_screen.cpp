// SPDX-License-Identifier: GPL-3.0-or-later
// The windows open whole at QT_SCALE_FACTOR=2 on a 1600 × 1000 screen (800 × 500 for Qt):
// the design's place and size would reach past its bottom.
#include "tests/support/gui_fixture.h"

#include "forms/folder_form.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace brelk;
using namespace brelk::testing;

// Shows the main window and the folder dialog on a simulated screen and checks that each one's
// frame lies inside the area the screen leaves for windows. main() describes that screen in a JSON
// file and sets the platform and scale before the application object exists. The first slot
// confirms that both settings took effect, since the two window checks would prove little on a
// larger screen.
class TestWindowOnScreen : public QObject {
    Q_OBJECT
private slots:
    void screenIsAsSet();
    void mainWindowOpensWhole();
    void folderDialogOpensWhole();
};

void TestWindowOnScreen::screenIsAsSet() {
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 500));
    // The description gives the screen a ratio of 1; the scale factor of 2 multiplies it to 2.0.
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
}

void TestWindowOnScreen::mainWindowOpensWhole() {
    Recorded recorded;
    const std::unique_ptr<TForm1> form = makeMainWindow(recorded);
    // The frame's margins count only once the window is shown; before that, frameGeometry() may
    // leave them out.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QRect available = form->screen()->availableGeometry();
    QVERIFY2(available.contains(form->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3×%4")
                            .arg(form->frameGeometry().x())
                            .arg(form->frameGeometry().y())
                            .arg(form->frameGeometry().width())
                            .arg(form->frameGeometry().height())));
    QCOMPARE(form->size(), QSize(630, 448)); // it fits: moved, not made smaller
}

void TestWindowOnScreen::folderDialogOpensWhole() {
    Recorded recorded;
    const std::unique_ptr<TForm1> form = makeMainWindow(recorded);
    TForm2 dialog;
    // show() returns at once, where exec() would block the test in the dialog's own loop.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
}

int main(int argc, char* argv[]) {
    QTemporaryDir config;
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (!config.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1600,
                       "height": 1000, "dpi": 96, "dpr": 1}]})") < 0) {
        std::fputs("cannot write the screen's description\n", stderr);
        return 1;
    }
    // QFile buffers what it writes: closing flushes the JSON to disk before the platform plugin
    // reads it.
    file.close();
    // Both variables must be set before QApplication is constructed, which is when Qt picks its
    // platform and scale.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestWindowOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_on_screen.moc"
