// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the benchmark programs: the real main window on the offscreen platform,
// clocks, medians and running another command side by side.
#pragma once

#include "forms/error_guard.h"
#include "forms/main_form.h"
#include "platform/posix/open_file_limit.h"

#include <QApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace brelk::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The window must never block on a box: errors go to stderr.
inline void setUpApplication() {
    // As the program's main() does, before Qt starts its threads.
    reserveDescriptorTable();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setErrorPresenter([](const QString& message) {
        std::fprintf(stderr, "error box: %s\n", message.toLocal8Bit().constData());
    });
}

// Runs a command with its output thrown away and returns its wall time, or -1.
inline double timeCommand(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return secondsSince(start);
}

inline void figure(const char* name, double value) {
    std::printf("%s: %.3f\n", name, value);
    std::fflush(stdout);
}

inline void figure(const char* name, long long value) {
    std::printf("%s: %lld\n", name, value);
    std::fflush(stdout);
}

// brelk_latency_fs's counters, when BRELK_BENCH_FS_STATS names its counters file (bench/run
// nas): truncating the file resets them; its "name: value" lines are printed after PREFIX.
inline const char* fsStatsFile() {
    return std::getenv("BRELK_BENCH_FS_STATS");
}

inline void resetFsStats() {
    if (const char* path = fsStatsFile()) {
        std::ofstream(path, std::ios::trunc);
    }
}

inline void printFsStats(const char* prefix) {
    const char* path = fsStatsFile();
    if (path == nullptr) {
        return;
    }
    std::ifstream stats(path);
    for (std::string line; std::getline(stats, line);) {
        std::printf("%s%s\n", prefix, line.c_str());
    }
    std::fflush(stdout);
}

} // namespace brelk::bench
