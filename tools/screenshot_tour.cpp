// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the pictures of the documentation from the real windows: creates them as the program
// does, searches a small demo tree, and saves each window as a PNG file in the folder given.
#include "forms/about_box.h"
#include "forms/folder_form.h"
#include "forms/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

namespace {

struct DemoFile {
    const char* path;
    const char* modified; // ISO 8601, local time
};

// Holiday photos, documents and a few others, spread over two years.
constexpr DemoFile kDemoFiles[] = {
    {"Фотографии/Море 001.jpg", "2006-07-14T10:21:00"},
    {"Фотографии/Море 002.jpg", "2006-07-14T10:23:00"},
    {"Фотографии/Море 003.jpg", "2006-07-15T18:02:00"},
    {"Фотографии/Дача/Яблоки.jpg", "2006-09-02T12:40:00"},
    {"Фотографии/Новый год.gif", "2006-01-01T00:15:00"},
    {"Документы/Отчёт за квартал.doc", "2005-12-28T16:05:00"},
    {"Документы/Список покупок.txt", "2006-03-11T09:30:00"},
    {"Документы/Смета.xls", "2006-03-12T14:55:00"},
    {"Музыка/Песня.mp3", "2005-11-20T21:10:00"},
    {"readme.txt", "2006-05-05T08:00:00"},
};

// Lets queued layouts, paints and folder loads happen, for at most the given time or until done.
template <typename Done> void settle(int milliseconds, Done done) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired() && !done()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void settle(int milliseconds) {
    settle(milliseconds, [] { return false; });
}

bool makeDemoTree(const QString& root) {
    for (const DemoFile& demo : kDemoFiles) {
        const QString path = root + QLatin1Char('/') + QString::fromUtf8(demo.path);
        QFile file(path);
        // Written out before the time is set, so that closing the file does not touch it again.
        const bool made = QDir().mkpath(QFileInfo(path).path()) &&
                          file.open(QIODevice::WriteOnly) && file.write("demo\n") > 0 &&
                          file.flush();
        const QDateTime modified =
            QDateTime::fromString(QString::fromLatin1(demo.modified), Qt::ISODate);
        if (!made || !file.setFileTime(modified, QFileDevice::FileModificationTime)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}

bool save(QWidget& window, const QString& folder, const char* name) {
    settle(300);
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Opens the dialog's tree down to path and selects it, as the user would.
void selectInTree(brelk::TForm2& dialog, const QString& path) {
    for (QModelIndex folder = dialog.folderIndex(path).parent(); folder.isValid();
         folder = folder.parent()) {
        dialog.FolderView->expand(folder);
    }
    // Rows move while their folders load and sort, so the index is looked up afresh.
    settle(3000, [&] {
        dialog.FolderView->scrollTo(dialog.folderIndex(path));
        return !dialog.FolderView->visualRect(dialog.folderIndex(path)).isEmpty();
    });
    dialog.FolderView->setCurrentIndex(dialog.folderIndex(path));
    settle(500);
    dialog.FolderView->scrollTo(dialog.folderIndex(path), QAbstractItemView::PositionAtCenter);
}

// A control of the main window, found by its name as a screen reader finds it.
template <class T> T* control(const QObject& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir demo(QDir::tempPath() + QStringLiteral("/Архив-XXXXXX"));
    if (!demo.isValid() || !QDir().mkpath(out) || !makeDemoTree(demo.path())) {
        return 1;
    }

    // The main window, the folder dialog and the About box, made as the program makes them.
    brelk::TForm1 form1;
    brelk::TForm2 form2;
    brelk::TAboutBox aboutBox;
    form1.setFolderDialog(&form2);
    form1.setAboutBox(&aboutBox);
    form1.show();

    control<QLineEdit>(form1, "Edit2")->setText(demo.path());
    form1.FindButClick();
    bool saved = save(form1, out, "main-search.png");

    control<QTabWidget>(form1, "PageControl1")->setCurrentIndex(1);
    control<QLineEdit>(form1, "Edit1")->setText(demo.path() + QStringLiteral("/Отсортировано"));
    control<QCheckBox>(form1, "MonthChk")->setChecked(true);
    saved = save(form1, out, "main-sort.png") && saved;

    // "Вид папок" with numbered months and their names, down to the day.
    control<QCheckBox>(form1, "DayChk")->setChecked(true);
    control<QComboBox>(form1, "LayoutBox")->setCurrentIndex(2);
    control<QComboBox>(form1, "LayoutBox")->setFocus();
    saved = save(form1, out, "main-sort-layout.png") && saved;
    control<QCheckBox>(form1, "DayChk")->setChecked(false);
    control<QComboBox>(form1, "LayoutBox")->setCurrentIndex(0);

    // A larger window: the grid, its path column and the folder edit take the room.
    control<QTabWidget>(form1, "PageControl1")->setCurrentIndex(0);
    form1.resize(900, 600);
    saved = save(form1, out, "main-large.png") && saved;
    form1.resize(630, 448);

    form2.show();
    selectInTree(form2, demo.path() + QStringLiteral("/Фотографии"));
    saved = save(form2, out, "folder-dialog.png") && saved;
    form2.hide();

    form1.N3Click();
    saved = save(aboutBox, out, "about-box.png") && saved;
    return saved ? 0 : 1;
}
