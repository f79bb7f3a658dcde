// SPDX-License-Identifier: GPL-3.0-or-later
// A person's road through the real windows: choose the folder, search, switch tabs, set the
// rule, sort, and find the files in their folders on disk.
#include "tests/support/gui_test.h"

#include "core/shorten_path.h"
#include "forms/about_box.h"
#include "forms/folder_form.h"
#include "forms/radio_group.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <sys/stat.h>

using namespace brelk;
using namespace brelk::testing;

namespace {

constexpr std::time_t kOctober2006 = 1161691200; // 2006-10-24 12:00 UTC

// Answers the modal folder dialog as a person would: select the folder, press "OK".
void chooseInDialogWhenItOpens(TForm2& dialog, const QString& folder) {
    QTimer::singleShot(0, &dialog, [&dialog, folder] {
        QVERIFY(dialog.isModal() && dialog.isVisible());
        dialog.FolderView->setCurrentIndex(dialog.folderIndex(folder));
        QTest::mouseClick(dialog.OKbtn1, Qt::LeftButton);
    });
}

} // namespace

class TestTypicalUse : public GuiTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void chooseSearchSwitchSortFind();
    void aboutBoxStaysUsableWhileASearchRuns();

private:
    QTemporaryDir dir_;
    std::unique_ptr<TForm2> folderDialog_;
    std::unique_ptr<TAboutBox> aboutBox_;
};

void TestTypicalUse::init() {
    GuiTest::init();
    folderDialog_ = std::make_unique<TForm2>();
    aboutBox_ = std::make_unique<TAboutBox>();
    form_->setFolderDialog(folderDialog_.get());
    form_->setAboutBox(aboutBox_.get());
}

void TestTypicalUse::cleanup() {
    aboutBox_.reset();
    folderDialog_.reset();
    GuiTest::cleanup();
}

void TestTypicalUse::chooseSearchSwitchSortFind() {
    const QString photos = dir_.path() + "/Фото";
    const QString sorted = dir_.path() + "/Отсортировано";
    QVERIFY(QDir().mkpath(photos + "/Лето"));
    QVERIFY(QDir().mkpath(sorted));
    QVERIFY(createFile(bytes(photos + "/море.jpg"), "sea", kOctober2006));
    QVERIFY(createFile(bytes(photos + "/Лето/дача.JPG"), "dacha", kOctober2006));
    QVERIFY(createFile(bytes(photos + "/список.txt"), "list", kOctober2006));

    // 1. The program starts idle.
    QVERIFY(control<QPushButton>("FindBut")->isEnabled());
    QVERIFY(!control<QToolButton>("SortBut")->isEnabled());

    // 2. "Выбрать" on the first tab, the folder in the tree, "OK".
    chooseInDialogWhenItOpens(*folderDialog_, photos);
    QTest::mouseClick(control<QPushButton>("Select1"), Qt::LeftButton);
    QCOMPARE(control<QLineEdit>("Edit2")->text(), photos);
    QCOMPARE(control<QLabel>("StaticText1")->text(),
             "  " + QString::fromStdString(ShortenPath(photos.toStdString(), 60)));

    // 3. A pattern and "Поиск".
    control<QComboBox>("ComboBox1")->setEditText("*.jpg");
    clickAndRun(control<QPushButton>("FindBut"));
    QCOMPARE(control<QLabel>("StatusText1")->text(), "Поиск завершен");
    QCOMPARE(form_->results().rowCount(), 3);
    QVERIFY(control<QToolButton>("SortBut")->isEnabled());

    // 4. The second tab: the destination from the tree, by modification date with months, move.
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    chooseInDialogWhenItOpens(*folderDialog_, sorted);
    QTest::mouseClick(control<QPushButton>("Select2"), Qt::LeftButton);
    QCOMPARE(control<QLineEdit>("Edit1")->text(), sorted);
    QCOMPARE(control<QLineEdit>("Edit2")->text(), photos); // the other tab's folder is left alone
    control<QCheckBox>("MonthChk")->setChecked(true);
    QTest::mouseClick(control<RadioGroup>("RadioGroup2")->item(1), Qt::LeftButton);
    QCOMPARE(control<RadioGroup>("RadioGroup2")->itemIndex(), 1);

    // 5. "Сортировать".
    clickAndRun(control<QToolButton>("SortBut"));
    QCOMPARE(control<QLineEdit>("Edit1")->text(), sorted + "/");
    QVERIFY(recorded_.failures.isEmpty());
    QVERIFY(recorded_.errors.isEmpty());

    // 6. The files are in their folders; the sources are gone; the window is idle again.
    const std::string october = sorted.toStdString() + "/2006/Октябрь/";
    QCOMPARE(readFile(october + "море.jpg"), std::string("sea"));
    QCOMPARE(readFile(october + "дача.JPG"), std::string("dacha"));
    QVERIFY(!exists(bytes(photos + "/море.jpg")));
    QVERIFY(!exists(bytes(photos + "/Лето/дача.JPG")));
    QCOMPARE(readFile(bytes(photos + "/список.txt")), std::string("list")); // not listed
    QCOMPARE(form_->results().rowCount(), 2);
    QVERIFY(!control<QToolButton>("SortBut")->isEnabled());
    QVERIFY(control<QLabel>("Label6")->text().startsWith("Затрачено времени: "));
}

void TestTypicalUse::aboutBoxStaysUsableWhileASearchRuns() {
    const std::string tree = bytes(dir_.path()) + "/tree";
    QCOMPARE(::mkdir(tree.c_str(), 0755), 0);
    for (const char* folder : {"/a", "/b", "/c"}) {
        QCOMPARE(::mkdir((tree + folder).c_str(), 0755), 0);
        QVERIFY(createFile(tree + folder + "/f.txt", "x"));
    }
    bool shownDuringSearch = false;
    bool closedDuringSearch = false;
    QTimer* timer = new QTimer(form_.get());
    connect(timer, &QTimer::timeout, this, [&] {
        if (!control<QPushButton>("cancel1")->isEnabled()) {
            return;
        }
        if (!shownDuringSearch) {
            control<QAction>("N3")->trigger();
            shownDuringSearch = aboutBox_->isVisible() && !aboutBox_->isModal();
        } else if (!closedDuringSearch) {
            QTest::mouseClick(aboutBox_->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
            closedDuringSearch = !aboutBox_->isVisible();
        }
    });
    timer->start(0);
    control<QLineEdit>("Edit2")->setText(QString::fromStdString(tree));
    clickAndRun(control<QPushButton>("FindBut"));
    timer->stop();
    QVERIFY(shownDuringSearch);
    QVERIFY(closedDuringSearch);
    QCOMPARE(form_->results().rowCount(), 4); // the search went on to its end
    QCOMPARE(control<QLabel>("StatusText1")->text(), "Поиск завершен");
}

QTEST_MAIN(TestTypicalUse)
#include "test_typical_use.moc"
