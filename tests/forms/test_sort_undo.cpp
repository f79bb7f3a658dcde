// SPDX-License-Identifier: GPL-3.0-or-later
// The journal in the real window: a sort taken back from the "Файл" menu, the list of past
// sorts, and a journal that can't be written, told once before the sort.
#include "tests/support/gui_test.h"

#include "forms/question_box.h"
#include "forms/radio_group.h"
#include "forms/sort_journal_window.h"
#include "platform/journal/sort_journal.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <sqlite3.h>
#include <unistd.h>

using namespace brelk;
using namespace brelk::testing;

class TestSortUndo : public GuiTest {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void movedFilesComeBackFromTheMenu();
    void declinedUndoTouchesNothing();
    void noUndoWhileASortRuns();
    void journalWindowListsSortsAndUndoes();
    void unwritableJournalIsToldOnceBeforeTheSort_data();
    void unwritableJournalIsToldOnceBeforeTheSort();
    void theQuestionCountsCopiesWhoseOriginalsAreGone();
    void aDamagedJournalIsSetAsideWhenAgreed();
    void aFailedPruneIsToldBesideTheSummary();

private:
    // Lists a.jpg and b.png of src and moves them into dst by extension.
    void moveTwoFiles();
    QAction* menuAction(const char* name);

    std::unique_ptr<TestTree> dir_;
    QStringList questions_;
    bool answer_ = true;
};

void TestSortUndo::init() {
    dir_ = std::make_unique<TestTree>();
    QVERIFY(dir_->isValid());
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(dir_->path("state")));
    questions_.clear();
    answer_ = true;
    GuiTest::init();
    setQuestionPresenter([this](const QString& question) {
        questions_ << question;
        return answer_;
    });
}

void TestSortUndo::cleanup() {
    GuiTest::cleanup();
    setQuestionPresenter({});
    dir_.reset();
}

void TestSortUndo::moveTwoFiles() {
    QVERIFY(dir_->file("src/a.jpg", "a"));
    QVERIFY(dir_->file("src/b.png", "b"));
    searchAll(*form_, dir_->path("src"));
    control<RadioGroup>("RadioGroup1")->item(2)->setChecked(true); // by extension
    control<RadioGroup>("RadioGroup2")->item(1)->setChecked(true); // move
    sortInto(*form_, dir_->path("dst"));
    QCOMPARE(dir_->read("dst/jpg/a.jpg"), std::string("a"));
    QVERIFY(!dir_->exists("src/a.jpg"));
}

// The prune after a sort fails (the journal refuses to let a sort go): the status line says
// the sort's summary and the failure, not the failure alone.
void TestSortUndo::aFailedPruneIsToldBesideTheSummary() {
    const std::string path = dir_->path("state/brelk/journal.sqlite");
    {
        Result<std::unique_ptr<SortJournal>> journal = SortJournal::open(path);
        QVERIFY(journal);
        // More old sorts than the rule keeps, so that the prune has some to remove.
        for (int old = 0; old < JournalRetention{}.sorts + 2; ++old) {
            const Result<std::int64_t> id = journal.value()->beginSort(
                dir_->path("dst/"), dir_->path("src"), "old", TransferMode::Copy);
            QVERIFY(id);
            QVERIFY(journal.value()->endSort(id.value(), SortState::Done));
        }
    }
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const int made = sqlite3_exec(db,
                                  "UPDATE sorts SET started = 1000, ended = 1001;"
                                  "CREATE TRIGGER refused BEFORE DELETE ON sorts "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                                  nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(made, SQLITE_OK);

    moveTwoFiles();
    const QString told = control<QLabel>("Label4")->text() + control<QLabel>("Label4")->toolTip();
    // The summary first, the journal's failure (naming it) after it.
    QVERIFY2(told.startsWith(QStringLiteral("Перемещено")), qPrintable(told));
    QVERIFY2(told.contains(QString::fromStdString(path)), qPrintable(told));
}

// A card copied, then two of its three photos deleted: the question says beforehand that one
// copy goes and two stay, and they do.
void TestSortUndo::theQuestionCountsCopiesWhoseOriginalsAreGone() {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QVERIFY(dir_->file(std::string("card/") + name, name));
    }
    searchAll(*form_, dir_->path("card"));
    control<RadioGroup>("RadioGroup1")->item(2)->setChecked(true); // by extension
    sortInto(*form_, dir_->path("dst"));
    QVERIFY(dir_->exists("dst/jpg/c.jpg"));
    QCOMPARE(::unlink(dir_->path("card/a.jpg").c_str()), 0);
    QCOMPARE(::unlink(dir_->path("card/b.jpg").c_str()), 0);
    menuAction("UndoLastSortAction")->trigger();
    QCOMPARE(questions_.size(), 1);
    QVERIFY2(questions_[0].contains(QStringLiteral("Копии будут удалены (файлов: 1)")),
             qPrintable(questions_[0]));
    QVERIFY2(questions_[0].contains(QStringLiteral(
                 "Копии, чьи оригиналы удалены или изменены, останутся (файлов: 2)")),
             qPrintable(questions_[0]));
    QCOMPARE(dir_->read("dst/jpg/a.jpg"), std::string("a.jpg"));
    QCOMPARE(dir_->read("dst/jpg/b.jpg"), std::string("b.jpg"));
    QVERIFY(!dir_->exists("dst/jpg/c.jpg"));
    QVERIFY2(control<QLabel>("Label4")->text().startsWith(
                 QStringLiteral("Сортировка отменена не полностью")),
             qPrintable(control<QLabel>("Label4")->text()));
}

// A journal that is no journal: the window asks once, sets it aside beside itself and sorts
// with a new one, which an undo then reads.
void TestSortUndo::aDamagedJournalIsSetAsideWhenAgreed() {
    QVERIFY(dir_->file("state/brelk/journal.sqlite", std::string(4096, 'x')));
    moveTwoFiles();
    QCOMPARE(questions_.size(), 1);
    QVERIFY2(questions_[0].contains(QStringLiteral("Отложить его в сторону")),
             qPrintable(questions_[0]));
    const QStringList aside = QDir(QString::fromStdString(dir_->path("state/brelk")))
                                  .entryList({QStringLiteral("journal.sqlite.damaged-*")});
    QCOMPARE(aside.size(), 1);
    menuAction("UndoLastSortAction")->trigger();
    QCOMPARE(dir_->read("src/a.jpg"), std::string("a"));
}

QAction* TestSortUndo::menuAction(const char* name) {
    QAction* action = form_->findChild<QAction*>(QString::fromLatin1(name));
    return action;
}

void TestSortUndo::movedFilesComeBackFromTheMenu() {
    moveTwoFiles();
    QAction* undo = menuAction("UndoLastSortAction");
    QVERIFY(undo != nullptr);
    QVERIFY(control<QMenu>("N1")->actions().contains(undo));
    undo->trigger();
    QCOMPARE(questions_.size(), 1);
    QVERIFY2(questions_[0].contains(QString::fromStdString(dir_->path("dst"))),
             qPrintable(questions_[0]));
    QCOMPARE(recorded_.errors, QStringList());
    QCOMPARE(dir_->read("src/a.jpg"), std::string("a"));
    QCOMPARE(dir_->read("src/b.png"), std::string("b"));
    QVERIFY(!dir_->exists("dst/jpg"));
    QCOMPARE(
        control<QLabel>("Label4")->text(),
        QStringLiteral("Сортировка отменена; возвращено на место: 2; удалено пустых папок: 2"));
    QVERIFY(control<QPushButton>("ReportBut")->isVisible());
    QVERIFY(form_->findChild<QProgressDialog*>("UndoProgress") == nullptr);
    // Nothing is left to take back: the second time says so and touches nothing.
    undo->trigger();
    QCOMPARE(recorded_.errors.size(), 1);
    QVERIFY2(recorded_.errors[0].startsWith(QStringLiteral("Отменять нечего")),
             qPrintable(recorded_.errors[0]));
    QCOMPARE(dir_->read("src/a.jpg"), std::string("a"));
}

void TestSortUndo::declinedUndoTouchesNothing() {
    moveTwoFiles();
    answer_ = false;
    menuAction("UndoLastSortAction")->trigger();
    QCOMPARE(questions_.size(), 1);
    QCOMPARE(dir_->read("dst/jpg/a.jpg"), std::string("a"));
    QVERIFY(!dir_->exists("src/a.jpg"));
}

// The menu answers during a sort (the sort services the window): an undo asked for then is not
// started, so the sort and an undo never work on the same files at once.
void TestSortUndo::noUndoWhileASortRuns() {
    moveTwoFiles();
    QVERIFY(dir_->file("src2/c.jpg", "c"));
    searchAll(*form_, dir_->path("src2"));
    QTimer::singleShot(0, form_.get(), [this] { menuAction("UndoLastSortAction")->trigger(); });
    sortInto(*form_, dir_->path("dst"));
    QCOMPARE(questions_, QStringList());
    QCOMPARE(dir_->read("dst/jpg/a.jpg"), std::string("a"));
    QCOMPARE(dir_->read("dst/jpg/c.jpg"), std::string("c"));
}

void TestSortUndo::journalWindowListsSortsAndUndoes() {
    moveTwoFiles();
    menuAction("SortJournalAction")->trigger();
    auto* window = form_->findChild<SortJournalWindow*>("SortJournalWindow");
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    auto* table = window->findChild<QTableWidget*>("SortsTable");
    auto* undoBut = window->findChild<QPushButton*>("UndoBut");
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("перемещение"));
    QCOMPARE(table->item(0, 3)->text(), QString::fromStdString(dir_->path("src")));
    QCOMPARE(table->item(0, 4)->text(), QString::fromStdString(dir_->path("dst/")));
    QCOMPARE(table->item(0, 5)->text(), QStringLiteral("2"));
    QCOMPARE(table->item(0, 6)->text(), QStringLiteral("завершена"));
    QVERIFY(undoBut->isEnabled());
    QTest::mouseClick(undoBut, Qt::LeftButton);
    QCOMPARE(dir_->read("src/a.jpg"), std::string("a"));
    // The list follows: the undo on top, the sort below it, no longer undoable.
    QCOMPARE(table->rowCount(), 2);
    QVERIFY(table->item(0, 1)->text().startsWith(QStringLiteral("отмена сортировки от ")));
    table->selectRow(1);
    QCOMPARE(table->item(1, 6)->text(), QStringLiteral("отменена"));
    // An undone sort still says how many files it sorted.
    QCOMPARE(table->item(1, 5)->text(), QStringLiteral("2"));
    QVERIFY(!undoBut->isEnabled());
}

// The state folder is a file: before the sort one question; "no" sorts nothing, "yes" sorts
// without a record, and no failure box comes per file.
void TestSortUndo::unwritableJournalIsToldOnceBeforeTheSort_data() {
    QTest::addColumn<bool>("goOn");
    QTest::newRow("stop") << false;
    QTest::newRow("go on without the journal") << true;
}

void TestSortUndo::unwritableJournalIsToldOnceBeforeTheSort() {
    QFETCH(bool, goOn);
    QVERIFY(dir_->file("state", "not a folder"));
    answer_ = goOn;
    QVERIFY(dir_->file("src/a.jpg", "a"));
    QVERIFY(dir_->file("src/b.jpg", "b"));
    searchAll(*form_, dir_->path("src"));
    control<RadioGroup>("RadioGroup1")->item(2)->setChecked(true);
    sortInto(*form_, dir_->path("dst"));
    QCOMPARE(questions_.size(), 1);
    QVERIFY2(questions_[0].contains(QString::fromStdString(dir_->path("state/brelk"))),
             qPrintable(questions_[0]));
    QCOMPARE(recorded_.failures, QStringList());
    QCOMPARE(dir_->exists("dst/jpg/a.jpg"), goOn);
    QCOMPARE(dir_->exists("dst/jpg/b.jpg"), goOn);
    QCOMPARE(control<QToolButton>("SortBut")->isEnabled(), !goOn);
}

QTEST_MAIN(TestSortUndo)
#include "test_sort_undo.moc"
