// SPDX-License-Identifier: GPL-3.0-or-later
// What a sort shows as it goes and when it ends, and folders dropped onto the folder edits.
#include "tests/support/gui_test.h"

#include "platform/desktop/url_opener.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using namespace brelk;
using namespace brelk::testing;

namespace {

// A file link as a file manager drags it: every byte of the path, also those that are no UTF-8.
QUrl fileLink(const std::string& path) {
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

} // namespace

class TestSortProgress : public GuiTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void countRateAndTimeLeft();
    void finishedSortOffersItsDestination();
    void destinationWithoutAFileManagerIsSaid();
    void droppedFolderFillsTheEdit_data();
    void droppedFolderFillsTheEdit();

private:
    // Three 1 MB files listed in the window.
    void listThreeFiles();

    std::unique_ptr<TestTree> tree_;
};

void TestSortProgress::init() {
    tree_ = std::make_unique<TestTree>();
    QVERIFY(tree_->isValid());
    GuiTest::init();
}

void TestSortProgress::cleanup() {
    setUrlOpener({});
    GuiTest::cleanup();
    tree_.reset();
}

void TestSortProgress::listThreeFiles() {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QVERIFY(tree_->file(std::string("src/") + name, std::string(1'000'000, 'x')));
    }
    searchAll(*form_, tree_->path("src"));
    QCOMPARE(form_->results().rowCount(), 4);
}

// The count from the first row; the rate and the time left once a second has passed; nothing of
// it left when the sort is over.
void TestSortProgress::countRateAndTimeLeft() {
    listThreeFiles();
    auto* pace = control<QLabel>(form_.get(), "PaceLabel");
    QVERIFY(pace->text().isEmpty());
    QStringList seen;
    auto* sampler = new QTimer(form_.get());
    connect(sampler, &QTimer::timeout, this, [&] {
        if (seen.isEmpty() || seen.back() != pace->text()) {
            seen << pace->text();
        }
        if (seen.size() == 2 && seen.back() == QStringLiteral("1 из 3")) {
            QTest::qSleep(1100); // the first row took more than a second
        }
    });
    sampler->start(0);
    sortInto(*form_, tree_->path("dst"));
    sampler->stop();
    QVERIFY2(seen.contains(QStringLiteral("1 из 3")), qPrintable(seen.join(" | ")));
    // A third of the work took over a second: two thirds are left, 3 MB are written in all.
    const QRegularExpression paced(QStringLiteral("^2 из 3, [0-9],[0-9] МБ/с, осталось 0:0[1-9]$"));
    QVERIFY2(seen.filter(paced).size() == 1, qPrintable(seen.join(" | ")));
    QVERIFY(pace->text().isEmpty());
    QVERIFY(control<QPushButton>(form_.get(), "OpenDestinationBut")->isVisible()); // it ended
}

// Once a sort has ended, one press shows its destination in the file manager; a new search puts
// the button away again.
void TestSortProgress::finishedSortOffersItsDestination() {
    listThreeFiles();
    auto* open = control<QPushButton>(form_.get(), "OpenDestinationBut");
    QVERIFY(!open->isVisible());
    QList<QUrl> opened;
    setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    sortInto(*form_, tree_->path("dst"));
    QVERIFY(open->isVisible());
    QCOMPARE(shownCaption(open->text()), QStringLiteral("Открыть папку назначения"));
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(tree_->path("dst/")))});
    QVERIFY(recorded_.errors.isEmpty());
    searchAll(*form_, tree_->path("src"));
    QVERIFY(!open->isVisible());
}

void TestSortProgress::destinationWithoutAFileManagerIsSaid() {
    listThreeFiles();
    setUrlOpener([](const QUrl&) { return false; });
    sortInto(*form_, tree_->path("dst"));
    QTest::mouseClick(control<QPushButton>(form_.get(), "OpenDestinationBut"), Qt::LeftButton);
    QCOMPARE(recorded_.errors,
             QStringList{QString::fromStdString("Не удалось открыть папку «" + tree_->path("dst/") +
                                                "»: нет программы для папок")});
}

void TestSortProgress::droppedFolderFillsTheEdit_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QByteArrayList>("dropped"); // the names' bytes, below the tree
    QTest::addColumn<bool>("fills");
    const QList<std::pair<const char*, QByteArrayList>> drops = {
        {"a folder", {"Фото 2006"}},         {"a name that is no UTF-8", {"caf\xe9"}},
        {"a file", {"Фото 2006/a.jpg"}},     {"two folders", {"Фото 2006", "caf\xe9"}},
        {"a folder that is gone", {"gone"}},
    };
    for (const char* edit : {"Edit1", "Edit2"}) {
        for (const auto& [what, dropped] : drops) {
            const bool fills = dropped.size() == 1 && !dropped.front().contains('/') &&
                               dropped.front() != QByteArray("gone");
            QTest::addRow("%s: %s", edit, what) << QString::fromLatin1(edit) << dropped << fills;
        }
    }
}

void TestSortProgress::droppedFolderFillsTheEdit() {
    QFETCH(QString, edit);
    QFETCH(QByteArrayList, dropped);
    QFETCH(bool, fills);
    QVERIFY(tree_->file("Фото 2006/a.jpg", "A"));
    tree_->folder(std::string("caf\xe9"));
    QList<QUrl> links;
    std::string first;
    for (const QByteArray& relative : dropped) {
        const std::string name = relative.toStdString();
        links << fileLink(tree_->path(name));
        first = first.empty() ? tree_->path(name) : first;
    }
    auto* target = control<QLineEdit>(form_.get(), qPrintable(edit));
    const QString before = target->text();
    QCOMPARE(dropUrls(target, links), fills);
    const std::string folder =
        edit == "Edit1" ? form_->sortFolderBytes() : form_->searchFolderBytes();
    if (fills) {
        QCOMPARE(folder, first);
    } else {
        QCOMPARE(target->text(), before);
    }
}

QTEST_MAIN(TestSortProgress)
#include "test_sort_progress.moc"
