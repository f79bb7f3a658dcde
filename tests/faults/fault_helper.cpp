// SPDX-License-Identifier: GPL-3.0-or-later
// The fault tests' helper program, for what must happen in another process:
//   fault_helper run <copy|move> <rule> <base> <folder>...
//       searches the folders through the main window (each after the first appending), sorts
//       into <base> by rule (0 modification date, 1 creation date, 2 extension) and writes the
//       listed rows and the recorded boxes to standard output;
//   fault_helper transfer <copy|move> <folder> <source>
//       transfers one file, to be killed in the middle of it.
//   fault_helper group <kill|wait> <count> <folder> <source>...
//       copies the sources into <folder> as one group and, once <count> of them are written to
//       their temporaries, before any has its name, kills itself (kill) or writes "ready" and
//       waits to be killed (wait).
#include "platform/transfer/transfer_group.h"
#include "run_harness.h"
#include "text/failure_text.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace brelk;
using namespace brelk::faults;

namespace {

TransferMode modeOf(const std::string& text) {
    return text == "move" ? TransferMode::Move : TransferMode::Copy;
}

int usage() {
    std::fputs("usage: fault_helper run <copy|move> <rule> <base> <folder>...\n"
               "       fault_helper transfer <copy|move> <folder> <source>\n"
               "       fault_helper group <kill|wait> <count> <folder> <source>...\n",
               stderr);
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    const std::string command = argv[1];
    if (command == "transfer" && argc == 5) {
        const auto result = transferFile(argv[4], argv[3], modeOf(argv[2]));
        const std::string text = result.ok() ? result.value() : failureText(result.reason());
        std::fwrite(text.data(), 1, text.size(), stdout);
        return result.ok() ? 0 : 1;
    }
    if (command == "group" && argc >= 6) {
        const bool kill = std::string(argv[2]) == "kill";
        const int count = std::stoi(argv[3]);
        const std::string folder = argv[4];
        const FileDescriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        TransferGroup group; // a group with a hook uses no threads
        int written = 0;
        group.setHook([&](TransferStep step, const std::string&) {
            if (step != TransferStep::DataWritten || ++written < count) {
                return;
            }
            if (kill) {
                ::raise(SIGKILL);
            }
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            for (;;) {
                ::pause();
            }
        });
        for (int i = 5; i < argc; ++i) {
            if (!group.stage({argv[i], folder, TransferMode::Copy}, folderFd.get())) {
                return 1;
            }
        }
        return 2; // never reached the count
    }
    if (command == "run" && argc >= 6) {
        QApplication app(argc, argv);
        RunSpec spec;
        spec.mode = modeOf(argv[2]);
        spec.rule = static_cast<Rule>(std::stoi(argv[3]));
        spec.base = argv[4];
        for (int i = 5; i < argc; ++i) {
            spec.folders.emplace_back(argv[i]);
        }
        const std::string output = encodeRecord(searchThenSort(spec));
        std::fwrite(output.data(), 1, output.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return usage();
}
