#include "forms/about_box.h"
#include "forms/app_font.h"
#include "forms/folder_form.h"
#include "forms/main_form.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brelk"));
    QGuiApplication::setDesktopFileName(QStringLiteral("brelk"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window, the dialogs too, shows the program's icon.
    QApplication::setWindowIcon(brelk::programIcon());

    // The three windows, in this order; all live until the program ends.
    brelk::TForm1 form1;
    brelk::TForm2 form2(form1);
    brelk::TAboutBox aboutBox;
    form1.setFolderDialog(&form2);
    form1.setAboutBox(&aboutBox);
    QObject::connect(&form1, &brelk::TForm1::closing, &app, [&] {
        form2.close();
        aboutBox.close();
        QApplication::quit();
    });
    form1.show();
    return QApplication::exec();
}
