// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/transfer_windows.h"
#include "platform/transfer/file_transfer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>

using brelk::FailureAnswer;
using brelk::TransferWindows;

// Test data columns hold their values as QVariant, so the answer list used as a column in
// stopAskingLastsUntilNextSort_data needs its element type known to the meta-type system.
Q_DECLARE_METATYPE(FailureAnswer)

namespace {

// Finds the window by its title. A QMessageBox is a QDialog too, so it is ruled out by class. Null
// means that no such window is visible, which the tests use to prove that none is shown.
QDialog* visibleProgressWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog != nullptr && qobject_cast<QMessageBox*>(widget) == nullptr &&
            dialog->isVisible() && dialog->windowTitle() == QStringLiteral("Brelk")) {
            return dialog;
        }
    }
    return nullptr;
}

// Matches the untranslated Russian caption exactly. These tests install no translation, so the
// source text is what the button shows.
QPushButton* cancelButton(QDialog* dialog) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Отмена")) {
            return button;
        }
    }
    return nullptr;
}

// Records every failure text and answers from a script (KeepAsking once it runs out).
struct ScriptedBox {
    QStringList texts;
    // Used up from the front, one for each box shown.
    QList<FailureAnswer> answers;

    // The returned function captures this, so the ScriptedBox must stay alive and in place while
    // the function can be called. The tests declare it before the TransferWindows, which is
    // therefore destroyed first.
    TransferWindows::FailureBox function() {
        return [this](const QString& text) {
            texts << text;
            return answers.isEmpty() ? FailureAnswer::KeepAsking : answers.takeFirst();
        };
    }
};

} // namespace

// QTest runs each private slot as a test, and one named X_data fills the rows that X then fetches
// by column name.
class TestTransferWindows : public QObject {
    Q_OBJECT

private slots:
    void failureTextNamesFileAndReason_data();
    void failureTextNamesFileAndReason();
    void stopAskingLastsUntilNextSort_data();
    void stopAskingLastsUntilNextSort();
    void messageBoxCheckBoxStopsAsking();

    void noWindowForQuickFile();
    void windowShowsAfterDelayAndHidesAtEnd();
    void cancelButtonCancelsOnlyThatFile();
    void cancelStopsRunningCopy();
};

void TestTransferWindows::failureTextNamesFileAndReason_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("shownName");

    QTest::newRow("ASCII") << QByteArray("/photos/a.jpg") << QStringLiteral("Нет места на диске")
                           << QStringLiteral("/photos/a.jpg");
    QTest::newRow("Cyrillic") << QByteArray("/фото/лето.jpg") << QStringLiteral("Нет прав доступа")
                              << QStringLiteral("/фото/лето.jpg");
    // The byte E9 followed by a dot is no valid UTF-8 sequence, so decoding puts one U+FFFD in its
    // place. The rest of the name must still be readable.
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("/photos/caf\xe9.jpg") << QStringLiteral("Файл не найден")
        << QStringLiteral("/photos/caf\uFFFD.jpg");
}

void TestTransferWindows::failureTextNamesFileAndReason() {
    QFETCH(QByteArray, source);
    QFETCH(QString, reason);
    QFETCH(QString, shownName);

    ScriptedBox box;
    TransferWindows windows(nullptr, box.function());
    windows.reportFailure(source.toStdString(), reason.toStdString());

    QCOMPARE(box.texts.size(), 1);
    QVERIFY2(box.texts[0].contains(shownName), qPrintable(box.texts[0]));
    QVERIFY2(box.texts[0].contains(reason), qPrintable(box.texts[0]));
}

void TestTransferWindows::stopAskingLastsUntilNextSort_data() {
    QTest::addColumn<QList<FailureAnswer>>("answers");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("boxesShown");

    const auto keep = FailureAnswer::KeepAsking;
    const auto stop = FailureAnswer::StopAsking;
    QTest::newRow("every failure asks") << QList<FailureAnswer>{keep, keep, keep} << 3 << 3;
    // The first of the five failures is answered with stop and the other four stay silent, so one
    // box is shown. Were the answer ignored, the script would run out, answer KeepAsking and count
    // five.
    QTest::newRow("stop at the first") << QList<FailureAnswer>{stop} << 5 << 1;
    QTest::newRow("stop at the third") << QList<FailureAnswer>{keep, keep, stop} << 6 << 3;
}

void TestTransferWindows::stopAskingLastsUntilNextSort() {
    QFETCH(QList<FailureAnswer>, answers);
    QFETCH(int, failures);
    QFETCH(int, boxesShown);

    ScriptedBox box;
    box.answers = answers;
    TransferWindows windows(nullptr, box.function());
    windows.beginSort();
    for (int i = 0; i < failures; ++i) {
        windows.reportFailure("/a/file" + std::to_string(i), "Нет прав доступа");
    }
    QCOMPARE(box.texts.size(), boxesShown);

    // A new sort forgets the earlier answer, so the next failure adds exactly one box in every
    // row, including the rows that ended in silence.
    windows.beginSort();
    windows.reportFailure("/a/next", "Нет прав доступа");
    QCOMPARE(box.texts.size(), boxesShown + 1);
}

// The real message box: its check box is what silences the rest of the sort.
void TestTransferWindows::messageBoxCheckBoxStopsAsking() {
    // reportFailure waits inside the message box, so the test can't press anything itself. A
    // repeating timer fires from the box's own event loop, ticks the check box and accepts.
    int boxes = 0;
    QString checkBoxText;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        ++boxes;
        QVERIFY(box->checkBox() != nullptr);
        checkBoxText = box->checkBox()->text();
        box->checkBox()->setChecked(true);
        box->accept();
    });
    closer.start(10);

    TransferWindows windows;
    windows.reportFailure("/a/one.jpg", "Нет прав доступа");
    // No beginSort() comes between the two failures, so the tick made in the first box must keep
    // this one silent and boxes stays at 1.
    windows.reportFailure("/a/two.jpg", "Нет прав доступа");
    closer.stop();

    QCOMPARE(boxes, 1);
    QCOMPARE(checkBoxText, QStringLiteral("Больше не показывать в этой сортировке"));
}

void TestTransferWindows::noWindowForQuickFile() {
    TransferWindows windows;
    // The delay is left at its default here, and the file is done before that delay has passed.
    windows.begin("/a/small.jpg", 4096);
    QVERIFY(windows.progress(4096, 4096));
    QCOMPARE(visibleProgressWindow(), nullptr);
    windows.end();
}

void TestTransferWindows::windowShowsAfterDelayAndHidesAtEnd() {
    TransferWindows windows;
    // With no delay the first progress() call is enough to show the window, so the test needs no
    // waiting.
    windows.setProgressDelay(std::chrono::milliseconds(0));
    windows.begin("/a/big.mov", 100);
    QVERIFY(windows.progress(10, 100));
    QDialog* window = visibleProgressWindow();
    QVERIFY(window != nullptr);
    QVERIFY(cancelButton(window) != nullptr);
    windows.end();
    QCOMPARE(visibleProgressWindow(), nullptr);
}

void TestTransferWindows::cancelButtonCancelsOnlyThatFile() {
    TransferWindows windows;
    windows.setProgressDelay(std::chrono::milliseconds(0));
    windows.begin("/a/big.mov", 100);
    QVERIFY(windows.progress(10, 100));
    QDialog* window = visibleProgressWindow();
    QVERIFY(window != nullptr);
    cancelButton(window)->click();
    // The click is reported through the return value: false tells the copy to stop. The begin()
    // for the next file clears it, so progress() there answers true again.
    QVERIFY(!windows.progress(20, 100));
    windows.end();

    windows.begin("/a/next.mov", 100);
    QVERIFY(windows.progress(10, 100));
    windows.end();
}

// The button works while the copy runs: progress() lets the click through.
void TestTransferWindows::cancelStopsRunningCopy() {
    QTemporaryDir from;
    QTemporaryDir to;
    QVERIFY(from.isValid() && to.isValid());
    const QString source = from.filePath(QStringLiteral("big.bin"));
    {
        // The inner block closes the file, so all 24 << 20 = 25,165,824 bytes are written out
        // before the copy reads them.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(24 << 20, 'x')) == (24 << 20));
    }

    TransferWindows windows;
    windows.setProgressDelay(std::chrono::milliseconds(0));
    bool clicked = false;
    // Nothing in this function runs an event loop, so the timer can fire only when transferFile()
    // reports progress and events are handled there. It fires once: the window must be visible by
    // then, or clicked stays false.
    QTimer::singleShot(0, this, [&] {
        QDialog* window = visibleProgressWindow();
        if (window != nullptr) {
            cancelButton(window)->click();
            clicked = true;
        }
    });
    const auto result = brelk::transferFile(source.toStdString(), to.path().toStdString(),
                                            brelk::TransferMode::Copy, &windows);
    QVERIFY(clicked);
    QVERIFY(!result.ok());
    QVERIFY2(result.reason().kind == brelk::FailureKind::Cancelled,
             result.reason().describe().c_str());
    // A cancelled copy leaves no partial file in the destination, and the source keeps its full
    // size.
    QVERIFY(std::filesystem::is_empty(to.path().toStdString()));
    QCOMPARE(QFileInfo(source).size(), qint64(24 << 20));
}

QTEST_MAIN(TestTransferWindows)
#include "test_transfer_windows.moc"
