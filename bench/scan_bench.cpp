// SPDX-License-Identifier: GPL-3.0-or-later
// The search command of the real main window, shown on the offscreen platform:
//   brelk_bench_scan time TREE ROUNDS     scan against find, side by side, and the servicing gaps
//   brelk_bench_scan memory TREE          heap per listed row beyond the path's own bytes
//   brelk_bench_scan append TREE ROUNDS   appending search over a list that holds the files
//   brelk_bench_scan only TREE ROUNDS     the search alone, for a profiler
// Under bench/run nas, "time" also prints the file system's call counters over the first
// round's search and find, as "scan fs NAME: VALUE" and "find fs NAME: VALUE" lines.
#include "bench_common.h"

#include "platform/desktop/event_servicer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <malloc.h>

#include <fstream>

using namespace brelk;
using namespace brelk::bench;

namespace {

struct Servicings {
    long count = 0;
    double maxGapMs = 0;
};

// Counts how often the window processes events while the search runs: a zero-interval timer
// fires at every servicing, and the longest stretch without one is the longest time the window
// could not answer.
Servicings searchTimed(TForm1& form, double& seconds) {
    Servicings seen;
    Clock::time_point last;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        seen.maxGapMs =
            std::max(seen.maxGapMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        ++seen.count;
    });
    ticker.start();
    const auto start = Clock::now();
    last = start;
    form.FindButClick();
    const auto end = Clock::now();
    ticker.stop();
    seconds = std::chrono::duration<double>(end - start).count();
    seen.maxGapMs =
        std::max(seen.maxGapMs, std::chrono::duration<double, std::milli>(end - last).count());
    return seen;
}

void prepare(TForm1& form, const char* tree, bool append) {
    form.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QString::fromLocal8Bit(tree));
    form.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setEditText(QStringLiteral("*.*"));
    form.findChild<QCheckBox*>(QStringLiteral("AddBox1"))->setChecked(append);
}

int rowsListed(TForm1& form) {
    const int rows = form.results().rowCount() - 1;
    // An empty search leaves one empty row.
    return form.results().cell(ResultsList::Path, 1).empty() ? 0 : rows;
}

int timeAgainstFind(TForm1& form, const char* tree, int rounds) {
    prepare(form, tree, false);
    const std::vector<std::string> find = {"find", tree,      "-type",
                                           "f",    "-printf", "%p %TY-%Tm-%Td\n"};
    // Warm the page cache and the window: each once before measuring.
    double ignored = 0;
    searchTimed(form, ignored);
    if (timeCommand(find) < 0) {
        std::fprintf(stderr, "find failed\n");
        return 1;
    }
    std::vector<double> scans, finds, ratios, gaps;
    long servicings = 0;
    for (int round = 0; round < rounds; ++round) {
        double scan = 0;
        resetFsStats();
        const Servicings seen = searchTimed(form, scan);
        if (round == 0) {
            printFsStats("scan fs ");
        }
        resetFsStats();
        const double found = timeCommand(find);
        if (round == 0) {
            printFsStats("find fs ");
        }
        scans.push_back(scan);
        finds.push_back(found);
        ratios.push_back(scan / found);
        gaps.push_back(seen.maxGapMs);
        servicings = seen.count;
        std::fprintf(stderr, "  round %d: scan %.3f s, find %.3f s, max gap %.1f ms\n", round + 1,
                     scan, found, seen.maxGapMs);
    }
    figure("scan rows", static_cast<long long>(rowsListed(form)));
    figure("servicings per scan", static_cast<long long>(servicings));
    figure("max gap between servicings ms", *std::max_element(gaps.begin(), gaps.end()));
    figure("scan seconds", median(scans));
    figure("find seconds", median(finds));
    figure("scan/find", median(ratios));
    return 0;
}

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Bytes in use on the heap: small blocks plus the large ones malloc maps on their own.
long long heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

int memory(TForm1& form, const char* tree) {
    prepare(form, tree, false);
    QApplication::processEvents();
    malloc_trim(0);
    const auto heapBefore = heapBytes();
    const long rssBefore = residentBytes();
    double seconds = 0;
    searchTimed(form, seconds);
    QApplication::processEvents();
    const auto heapAfter = heapBytes();
    const long rssAfter = residentBytes();

    const int rows = rowsListed(form);
    long long pathBytes = 0;
    for (int row = 1; row <= rows; ++row) {
        pathBytes += static_cast<long long>(form.results().cell(ResultsList::Path, row).size());
    }
    if (rows == 0) {
        std::fprintf(stderr, "nothing listed\n");
        return 1;
    }
    figure("memory rows", static_cast<long long>(rows));
    figure("memory scan seconds", seconds);
    figure("path bytes/row", static_cast<double>(pathBytes) / rows);
    figure("rss bytes/row", static_cast<double>(rssAfter - rssBefore - pathBytes) / rows);
    figure("scan bytes/row", static_cast<double>(heapAfter - heapBefore - pathBytes) / rows);
    return 0;
}

int appendAgainstFresh(TForm1& form, const char* tree, int rounds) {
    double ignored = 0;
    prepare(form, tree, false);
    searchTimed(form, ignored); // warm
    std::vector<double> fresh, appended, ratios;
    for (int round = 0; round < rounds; ++round) {
        prepare(form, tree, false);
        double freshSeconds = 0;
        searchTimed(form, freshSeconds);
        const int rows = rowsListed(form);
        prepare(form, tree, true);
        double appendSeconds = 0;
        searchTimed(form, appendSeconds);
        if (rowsListed(form) != rows) {
            std::fprintf(stderr, "appending search changed the list: %d rows, then %d\n", rows,
                         rowsListed(form));
            return 1;
        }
        fresh.push_back(freshSeconds);
        appended.push_back(appendSeconds);
        ratios.push_back(appendSeconds / freshSeconds);
        std::fprintf(stderr, "  round %d: fresh %.3f s, append %.3f s\n", round + 1, freshSeconds,
                     appendSeconds);
    }
    figure("append rows", static_cast<long long>(rowsListed(form)));
    figure("fresh seconds", median(fresh));
    figure("append seconds", median(appended));
    figure("append/fresh", median(ratios));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s time|memory|append|only TREE [ROUNDS]\n", argv[0]);
        return 2;
    }
    setUpApplication();
    QApplication app(argc, argv);
    const std::string mode = argv[1];
    const char* tree = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    // The program's own servicing interval stays as it is (15 ms).
    TForm1 form;
    form.show();
    QApplication::processEvents();
    if (mode == "time") {
        return timeAgainstFind(form, tree, rounds);
    }
    if (mode == "memory") {
        return memory(form, tree);
    }
    if (mode == "append") {
        return appendAgainstFresh(form, tree, rounds);
    }
    if (mode == "only") {
        prepare(form, tree, false);
        double maxGapMs = 0;
        std::vector<double> scans;
        for (int round = 0; round < rounds; ++round) {
            double seconds = 0;
            maxGapMs = std::max(maxGapMs, searchTimed(form, seconds).maxGapMs);
            scans.push_back(seconds);
            std::fprintf(stderr, "  round %d: scan %.3f s\n", round + 1, seconds);
        }
        figure("scan rows", static_cast<long long>(rowsListed(form)));
        figure("max gap between servicings ms", maxGapMs);
        figure("scan seconds", median(scans));
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
