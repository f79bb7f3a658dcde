// SPDX-License-Identifier: GPL-3.0-or-later
// The sort command of the real main window, shown on the offscreen platform:
//   brelk_bench_sort SRC DEST copy|move|resort|move-undo|import|copy-indexed
// lists every file below SRC (not timed), then sorts them into DEST by modification date with
// month and day levels, and prints the sort's wall time. "resort" copies them, then lists and
// sorts them again with "Пропускать одинаковые" checked, and prints both times. "move-undo"
// moves them, then takes the move back ("Файл → Отменить последнюю сортировку") and prints the
// undo's time too. "import" copies them with "Пропускать уже отсортированные" checked (each copy
// digested and recorded in the content index), then lists and sorts them again, and prints both
// times; "copy-indexed" is that first copy alone. Failure boxes never block: they are counted; a
// question (a journal that can't be written, the undo's "are you sure") is answered yes. The
// journal is the one under $XDG_STATE_HOME: pointed at a file, the sort runs without one. Under
// bench/run nas, the file system's call counters over the (first) sort are printed too, as "fs
// NAME: VALUE" lines.
#include "bench_common.h"

#include "forms/question_box.h"
#include "forms/radio_group.h"
#include "forms/transfer_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <cstring>

using namespace brelk;
using namespace brelk::bench;

int main(int argc, char** argv) {
    const bool resort = argc >= 4 && std::strcmp(argv[3], "resort") == 0;
    const bool import = argc >= 4 && std::strcmp(argv[3], "import") == 0;
    const bool indexed = import || (argc >= 4 && std::strcmp(argv[3], "copy-indexed") == 0);
    const bool undo = argc >= 4 && std::strcmp(argv[3], "move-undo") == 0;
    const bool move = undo || (argc >= 4 && std::strcmp(argv[3], "move") == 0);
    if (argc < 4 || (std::strcmp(argv[3], "copy") != 0 && !move && !resort && !indexed)) {
        std::fprintf(stderr, "usage: %s SRC DEST copy|move|resort|move-undo|import|copy-indexed\n",
                     argv[0]);
        return 2;
    }
    setQuestionPresenter([](const QString&) { return true; });
    setUpApplication();
    QApplication app(argc, argv);
    TForm1 form;
    long failures = 0;
    form.setTransferWindows(std::make_unique<TransferWindows>(&form, [&](const QString& text) {
        if (failures++ < 5) {
            std::fprintf(stderr, "failure: %s\n", text.toLocal8Bit().constData());
        }
        return FailureAnswer::KeepAsking;
    }));
    form.show();
    QApplication::processEvents();

    const auto search = [&] {
        form.findChild<QLineEdit*>(QStringLiteral("Edit2"))
            ->setText(QString::fromLocal8Bit(argv[1]));
        form.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setEditText(QStringLiteral("*.*"));
        form.findChild<QCheckBox*>(QStringLiteral("AddBox1"))->setChecked(false);
        form.FindButClick();
        return form.results().rowCount() - 1;
    };
    const auto sort = [&] {
        form.findChild<QLineEdit*>(QStringLiteral("Edit1"))
            ->setText(QString::fromLocal8Bit(argv[2]));
        form.findChild<RadioGroup*>(QStringLiteral("RadioGroup1"))
            ->setItemIndex(0); // modification date
        form.findChild<RadioGroup*>(QStringLiteral("RadioGroup2"))->setItemIndex(move ? 1 : 0);
        form.findChild<QCheckBox*>(QStringLiteral("MonthChk"))->setChecked(true);
        form.findChild<QCheckBox*>(QStringLiteral("DayChk"))->setChecked(true);
        form.findChild<QCheckBox*>(QStringLiteral("SkipSortedChk"))->setChecked(indexed);
        const auto start = Clock::now();
        form.SortButClick();
        return secondsSince(start);
    };
    const auto searchStart = Clock::now();
    const int rows = search();
    const double searchSeconds = secondsSince(searchStart);
    resetFsStats();
    const double seconds = sort();
    printFsStats("fs ");
    if (undo) {
        const auto start = Clock::now();
        form.UndoLastSortClick();
        figure("undo seconds", secondsSince(start));
    }
    if (import) {
        search();
        figure("first seconds", seconds);
        figure("again seconds", sort());
    }
    if (resort) {
        search();
        form.findChild<QCheckBox*>(QStringLiteral("SkipIdenticalChk"))->setChecked(true);
        figure("first seconds", seconds);
        figure("again seconds", sort());
    }

    figure("rows", static_cast<long long>(rows));
    figure("failures", static_cast<long long>(failures));
    figure("search seconds", searchSeconds);
    figure("seconds", seconds);
    return failures == 0 ? 0 : 1;
}
