// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A whole run as a person makes it: one or more searches through the main window, then a sort,
// with every box recorded. In this process, or in the helper program as another user.
#include "fault_fixture.h"
#include "tests/support/gui_fixture.h"

#include "forms/radio_group.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brelk::faults {

enum class Rule { ModificationDate = 0, CreationDate = 1, Extension = 2 };

struct RunSpec {
    RunSpec() = default;
    RunSpec(std::vector<std::string> searched, std::string into, TransferMode how,
            Rule by = Rule::ModificationDate)
        : folders(std::move(searched)), base(std::move(into)), mode(how), rule(by) {}

    std::vector<std::string> folders; // searched in turn, each one after the first appending
    std::string base;
    TransferMode mode = TransferMode::Copy;
    Rule rule = Rule::ModificationDate;
    // Between the searches and the sort.
    std::function<void(TForm1&)> afterSearch;
    // Called whenever the sort lets events run (before each row, and during a long file).
    std::function<void(TForm1&)> whileSorting;
    // Shows the progress window from a file's first bytes, so events run during every file.
    bool progressAtOnce = false;
};

using testing::control;

inline std::vector<std::string> listedPaths(TForm1& form) {
    std::vector<std::string> paths;
    for (int row = 1; row < form.results().rowCount(); ++row) {
        const std::string& path = form.results().cell(ResultsList::Path, row);
        if (!path.empty()) {
            paths.push_back(path);
        }
    }
    return paths;
}

inline RunRecord searchThenSort(const RunSpec& spec) {
    testing::Recorded recorded;
    const auto form = testing::makeMainWindow(recorded);
    if (spec.progressAtOnce) {
        auto windows = std::make_unique<TransferWindows>(form.get(), [&recorded](const QString& t) {
            recorded.failures << t;
            return FailureAnswer::KeepAsking;
        });
        windows->setProgressDelay(std::chrono::milliseconds(0));
        form->setTransferWindows(std::move(windows));
    }
    for (std::size_t i = 0; i < spec.folders.size(); ++i) {
        control<QCheckBox>(*form, "AddBox1")->setChecked(i > 0);
        control<QLineEdit>(*form, "Edit2")->setText(QString::fromUtf8(spec.folders[i]));
        control<QComboBox>(*form, "ComboBox1")->setEditText(QStringLiteral("*.*"));
        testing::clickAndRun(control<QAbstractButton>(*form, "FindBut"));
    }
    RunRecord record;
    record.listed = listedPaths(*form);
    if (spec.afterSearch) {
        spec.afterSearch(*form);
    }
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(1);
    control<QLineEdit>(*form, "Edit1")->setText(QString::fromUtf8(spec.base));
    control<RadioGroup>(*form, "RadioGroup1")->setItemIndex(static_cast<int>(spec.rule));
    control<RadioGroup>(*form, "RadioGroup2")
        ->setItemIndex(spec.mode == TransferMode::Move ? 1 : 0);
    QTimer timer;
    if (spec.whileSorting) {
        QObject::connect(&timer, &QTimer::timeout, form.get(),
                         [&spec, &form] { spec.whileSorting(*form); });
        timer.start(0);
    }
    testing::clickAndRun(control<QAbstractButton>(*form, "SortBut"));
    timer.stop();
    record.failures = recorded.failures;
    record.errors = recorded.errors;
    return record;
}

// The helper's output: one record per NUL-ended item, its first byte saying what it is.
inline std::string encodeRecord(const RunRecord& record) {
    std::string out;
    const auto add = [&out](char kind, const std::string& text) {
        out += kind;
        out += text;
        out += '\0';
    };
    for (const auto& path : record.listed) {
        add('L', path);
    }
    for (const auto& text : record.failures) {
        add('F', text.toStdString());
    }
    for (const auto& text : record.errors) {
        add('E', text.toStdString());
    }
    return out;
}

inline RunRecord decodeRecord(const std::string& text) {
    RunRecord record;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string item = text.substr(start + 1, end - start - 1);
        switch (text[start]) {
        case 'L':
            record.listed.push_back(item);
            break;
        case 'F':
            record.failures << QString::fromStdString(item);
            break;
        case 'E':
            record.errors << QString::fromStdString(item);
            break;
        default:
            break;
        }
        start = end + 1;
    }
    return record;
}

inline const char* modeName(TransferMode mode) {
    return mode == TransferMode::Move ? "move" : "copy";
}

// A started helper: its process and the read end of its output.
struct Child {
    pid_t pid = -1;
    int output = -1;
};

// Starts the helper program with these arguments, as "nobody" when asked (and when this
// process has the power to become it; otherwise permission bits already count), with its sorts'
// journal under `stateHome` when one is given.
inline Child startHelper(const std::vector<std::string>& arguments, bool asNobody,
                         const std::string& stateHome = {}) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        return {};
    }
    // Opened while this process may still reach it: a build folder inside a clone made by
    // mktemp -d (mode 0700) is closed to "nobody", who could not exec the helper by its path.
    static const std::string program = BRELK_FAULT_HELPER;
    const int programFd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (programFd < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(channel[1], 1);
        if (asNobody && runningAsRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
             ::setresuid(kNobody, kNobody, kNobody) != 0)) {
            ::_exit(120);
        }
        ::setenv("HOME", "/tmp", 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        if (!stateHome.empty()) {
            ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
        }
        std::vector<char*> argv;
        std::string name = program;
        argv.push_back(name.data());
        std::vector<std::string> copies = arguments;
        for (auto& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        ::fexecve(programFd, argv.data(), environ);
        ::_exit(121);
    }
    ::close(programFd);
    ::close(channel[1]);
    if (pid < 0) {
        ::close(channel[0]);
        return {};
    }
    return {pid, channel[0]};
}

// Reads the helper's output until it ends; kills it should it take longer than the limit.
// Returns the output, `finished` false when it had to be killed, and its exit status.
inline std::string collectHelper(Child child, int timeoutSeconds, bool& finished, int& status) {
    std::string output;
    finished = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{child.output, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) == 0) {
            ::kill(child.pid, SIGKILL);
            finished = false;
            break;
        }
        const ssize_t n = ::read(child.output, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(child.output);
    ::waitpid(child.pid, &status, 0);
    return output;
}

// A whole run in the helper program, as "nobody" when this process is root.
inline RunRecord searchThenSortAsNobody(const RunSpec& spec) {
    std::vector<std::string> arguments = {"run", modeName(spec.mode),
                                          std::to_string(static_cast<int>(spec.rule)), spec.base};
    arguments.insert(arguments.end(), spec.folders.begin(), spec.folders.end());
    bool finished = false;
    int status = 0;
    // A journal of its own: "nobody" can't write the tests' shared one, which fails at once
    // when no test has it open and only mid-sort while another does.
    QTemporaryDir state;
    if (!state.isValid() || (runningAsRoot() && ::chown(state.path().toLocal8Bit().constData(),
                                                        kNobody, kNobody) != 0)) {
        return {};
    }
    const std::string output = collectHelper(
        startHelper(arguments, true, state.path().toStdString()), 120, finished, status);
    RunRecord record = decodeRecord(output);
    record.finished = finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return record;
}

} // namespace brelk::faults
