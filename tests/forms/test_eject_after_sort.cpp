// SPDX-License-Identifier: GPL-3.0-or-later
// "Извлечь карту после сортировки" with a card (a tmpfs) that a stand-in for udisks2 on a bus of
// the test's own reports: offered only while the search folder is on a removable disk, found
// out without holding up the window; after a sort that wrote every file, the card unmounted and
// switched off while the window goes on, the outcome in the status; after a sort that did not,
// left alone, and the status says so. Where it is placed on a first start.
#include "tests/support/gui_test.h"
#include "tests/support/mounts.h"
#include "tests/support/udisks_mock.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace brelk;
using namespace brelk::testing;

namespace {

constexpr std::time_t kOctober2006 = 1161691200; // 2006-10-24 12:00 UTC
constexpr int kAnswerMs = 20000;
// A busy disk's holders are looked for through every process's open files, which takes long on
// a loaded machine.
constexpr int kBusyAnswerMs = 120000;

const QString kCardBlock = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdz1");
const QString kCardDrive = QStringLiteral("/org/freedesktop/UDisks2/drives/Card_Reader");

// A card reader's drive with the card's one mounted partition, as udisks2 shows an SD card.
QJsonObject cardAt(const std::string& mount, bool removable) {
    QJsonObject block{{"path", kCardBlock},
                      {"device", "/dev/sdz1"},
                      {"number", static_cast<double>(deviceNumberOf(mount))},
                      {"mounts", QJsonArray{QString::fromStdString(mount)}},
                      {"drive", kCardDrive}};
    QJsonObject drive{{"path", kCardDrive}, {"removable", removable}, {"canPowerOff", removable}};
    return QJsonObject{{"blocks", QJsonArray{block}}, {"drives", QJsonArray{drive}}};
}

// The bus the window asks, for the lifetime of one case.
class PointedAt {
public:
    explicit PointedAt(const std::string& address) {
        setenv("BRELK_UDISKS_BUS_FOR_TESTS", address.c_str(), 1);
    }
    ~PointedAt() { unsetenv("BRELK_UDISKS_BUS_FOR_TESTS"); }
    PointedAt(const PointedAt&) = delete;
    PointedAt& operator=(const PointedAt&) = delete;
};

QByteArray callsOf(const UdisksMock& mock) {
    QStringList calls;
    for (const std::string& call : mock.calls()) {
        calls << QString::fromStdString(call);
    }
    return calls.join(QStringLiteral(", ")).toUtf8();
}

bool unmounted(const UdisksMock& mock) {
    const std::vector<std::string> calls = mock.calls();
    return std::any_of(calls.begin(), calls.end(),
                       [](const std::string& call) { return call.rfind("Unmount", 0) == 0; });
}

} // namespace

class TestEjectAfterSort : public GuiTest {
    Q_OBJECT

private slots:
    void firstStartPlacesTheBoxInFreeRoom();
    void cardEjectedAfterTheSort();
    void fixedDiskLeavesTheBoxOff();
    void silentUdisksLeavesTheBoxOff();
    void busyCardIsToldAfterTheSummary();
    void sortThatFailedEjectsNothing();

private:
    QCheckBox* box() const { return control<QCheckBox>("EjectChk"); }
    QString status() const { return control<QLabel>("Label4")->text(); }
    // The card searched, and the box's answer for it waited for (the window meanwhile goes on).
    bool searchedAndAnswered(const std::string& folder) {
        searchAll(*form_, folder);
        return QTest::qWaitFor(
            [this] { return !box()->toolTip().startsWith(QStringLiteral("Проверяется")); },
            kAnswerMs);
    }
};

// Off and unchecked, in the folder group's row where the design has nothing: it covers no other
// control and its caption is whole.
void TestEjectAfterSort::firstStartPlacesTheBoxInFreeRoom() {
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QVERIFY(!box()->isChecked());
    QVERIFY(!box()->isEnabled());
    QVERIFY(box()->toolTip().contains(QStringLiteral("съёмном диске")));
    QCOMPARE(box()->parentWidget(), control<QGroupBox>("GroupBox4"));
    QVERIFY(box()->isVisible());
    QVERIFY2(
        box()->sizeHint().width() <= box()->width(),
        qPrintable(QStringLiteral("%1 > %2").arg(box()->sizeHint().width()).arg(box()->width())));
    QVERIFY(box()->sizeHint().height() <= box()->height() + 2);
    QVERIFY(box()->parentWidget()->rect().contains(box()->geometry()));
    for (QWidget* other :
         box()->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != box() && other->isVisible()) {
            QVERIFY2(!other->geometry().intersects(box()->geometry()),
                     qPrintable(other->objectName()));
        }
    }
}

// Offered once the card is known to be removable; checked with its letter (Alt+Л); after the
// sort the status says it is ejecting, then that it was, udisks2 asked to unmount, then to
// switch off; every file is in the destination.
void TestEjectAfterSort::cardEjectedAfterTheSort() {
    TestTree tree;
    BRELK_MAKE_DISK(card, DiskKind::Tmpfs, tree.path("card"), 8);
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
        QVERIFY(tree.file(std::string("card/DCIM/100CANON/") + name, name, kOctober2006));
    }
    BRELK_MAKE_UDISKS(mock, tree.path("bus"), cardAt(card->path(), true));
    const PointedAt pointed(mock->address());
    QVERIFY(searchedAndAnswered(tree.path("card/DCIM")));
    QVERIFY2(box()->isEnabled(), qPrintable(box()->toolTip()));
    QVERIFY(box()->toolTip().contains(QStringLiteral("/dev/sdz1")));
    control<QTabWidget>("PageControl1")->setCurrentIndex(1);
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTest::sendKeyEvent(QTest::Click, form_.get(), Qt::Key(0x041B), QStringLiteral("л"),
                        Qt::AltModifier);
    QTRY_VERIFY(box()->isChecked());

    sortInto(*form_, tree.folder("archive"));
    QVERIFY2(status().contains(QStringLiteral("извлекается диск")), qPrintable(status()));
    QTRY_VERIFY2_WITH_TIMEOUT(status().contains(QStringLiteral("/dev/sdz1: диск извлечён")),
                              qPrintable(status()), kAnswerMs);
    QVERIFY2(status().startsWith(QStringLiteral("Скопировано 2 файла")), qPrintable(status()));
    const std::vector<std::string> calls = mock->calls();
    const auto unmount =
        std::find(calls.begin(), calls.end(), ("Unmount " + kCardBlock).toStdString());
    const auto powerOff =
        std::find(calls.begin(), calls.end(), ("PowerOff " + kCardDrive).toStdString());
    QVERIFY2(unmount != calls.end() && powerOff != calls.end() && unmount < powerOff,
             callsOf(*mock));
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG"}) {
        QVERIFY(tree.exists(std::string("archive/2006/") + name));
    }
    QVERIFY(recorded_.errors.isEmpty());
    QVERIFY(recorded_.failures.isEmpty());
}

// A folder on a disk udisks2 calls fixed: the box stays off and says why; a sort ejects nothing.
void TestEjectAfterSort::fixedDiskLeavesTheBoxOff() {
    TestTree tree;
    BRELK_MAKE_DISK(disk, DiskKind::Tmpfs, tree.path("disk"), 8);
    QVERIFY(tree.file("disk/IMG_0001.JPG", "x", kOctober2006));
    BRELK_MAKE_UDISKS(mock, tree.path("bus"), cardAt(disk->path(), false));
    const PointedAt pointed(mock->address());
    box()->setChecked(true); // remembered from a card
    QVERIFY(searchedAndAnswered(tree.path("disk")));
    QVERIFY(!box()->isEnabled());
    QVERIFY2(box()->toolTip().contains(QStringLiteral("не на съёмном диске")),
             qPrintable(box()->toolTip()));
    sortInto(*form_, tree.folder("archive"));
    QTest::qWait(200);
    QVERIFY2(!status().contains(QStringLiteral("извлек")), qPrintable(status()));
    QVERIFY2(!unmounted(*mock), callsOf(*mock));
    QVERIFY(tree.exists("archive/2006/IMG_0001.JPG"));
}

// A card udisks2 can't unmount: the sort's summary stands, the reason after it; not switched off.
void TestEjectAfterSort::busyCardIsToldAfterTheSummary() {
    TestTree tree;
    BRELK_MAKE_DISK(card, DiskKind::Tmpfs, tree.path("card"), 8);
    QVERIFY(tree.file("card/IMG_0001.JPG", "x", kOctober2006));
    QJsonObject config = cardAt(card->path(), true);
    QJsonArray blocks = config["blocks"].toArray();
    QJsonObject block = blocks[0].toObject();
    block["unmountError"] = "org.freedesktop.UDisks2.Error.DeviceBusy";
    blocks[0] = block;
    config["blocks"] = blocks;
    BRELK_MAKE_UDISKS(mock, tree.path("bus"), config);
    const PointedAt pointed(mock->address());
    QVERIFY(searchedAndAnswered(tree.path("card")));
    QVERIFY2(box()->isEnabled(), qPrintable(box()->toolTip()));
    box()->setChecked(true);
    sortInto(*form_, tree.folder("archive"));
    QTRY_VERIFY2_WITH_TIMEOUT(status().contains(QStringLiteral("диск не извлечён — он занят")),
                              qPrintable(status()), kBusyAnswerMs);
    QVERIFY2(status().startsWith(QStringLiteral("Скопировано 1 файл;")), qPrintable(status()));
    const std::vector<std::string> calls = mock->calls();
    QVERIFY2(std::find(calls.begin(), calls.end(), ("PowerOff " + kCardDrive).toStdString()) ==
                 calls.end(),
             callsOf(*mock));
    QVERIFY(tree.exists("archive/2006/IMG_0001.JPG"));
    QVERIFY(recorded_.failures.isEmpty()); // not a file's failure
}

// A udisks2 that never answers holds up neither the search nor the window: the box is off while
// it is asked, and stays off, saying why, once the question has waited long enough.
void TestEjectAfterSort::silentUdisksLeavesTheBoxOff() {
    TestTree tree;
    BRELK_MAKE_DISK(card, DiskKind::Tmpfs, tree.path("card"), 8);
    QVERIFY(tree.file("card/IMG_0001.JPG", "x", kOctober2006));
    QJsonObject config = cardAt(card->path(), true);
    config["silent"] = true;
    BRELK_MAKE_UDISKS(mock, tree.path("bus"), config);
    const PointedAt pointed(mock->address());
    searchAll(*form_, tree.path("card"));
    QVERIFY(control<QToolButton>("SortBut")->isEnabled()); // the search has ended meanwhile
    QVERIFY(!box()->isEnabled());
    QVERIFY2(box()->toolTip().startsWith(QStringLiteral("Проверяется")),
             qPrintable(box()->toolTip()));
    QTRY_VERIFY2_WITH_TIMEOUT(box()->toolTip().contains(QStringLiteral("не ответила вовремя")),
                              qPrintable(box()->toolTip()), kAnswerMs);
    QVERIFY(!box()->isEnabled());
}

// A file that could not be written: the card stays, and the status says why.
void TestEjectAfterSort::sortThatFailedEjectsNothing() {
    TestTree tree;
    BRELK_MAKE_DISK(card, DiskKind::Tmpfs, tree.path("card"), 8);
    QVERIFY(tree.file("card/DCIM/IMG_0001.JPG", "x", kOctober2006));
    // A file where the year's folder goes: the copy fails.
    QVERIFY(tree.file("archive/2006", "not a folder"));
    BRELK_MAKE_UDISKS(mock, tree.path("bus"), cardAt(card->path(), true));
    const PointedAt pointed(mock->address());
    QVERIFY(searchedAndAnswered(tree.path("card/DCIM")));
    QVERIFY2(box()->isEnabled(), qPrintable(box()->toolTip()));
    box()->setChecked(true);
    sortInto(*form_, tree.path("archive"));
    QVERIFY(!recorded_.failures.isEmpty() || !recorded_.errors.isEmpty());
    QVERIFY2(status().contains(QStringLiteral("карта не извлечена: не все файлы записаны")),
             qPrintable(status()));
    QTest::qWait(200);
    QVERIFY2(!unmounted(*mock), callsOf(*mock));
    QVERIFY(tree.exists("card/DCIM/IMG_0001.JPG"));
}

QTEST_MAIN(TestEjectAfterSort)
#include "test_eject_after_sort.moc"
