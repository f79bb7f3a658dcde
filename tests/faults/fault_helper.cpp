// The fault tests' helper program, for what must happen in another process:
//   fault_helper run <copy|move> <rule> <base> <folder>...
//       searches the folders through the main window (each after the first appending), sorts
//       into <base> by rule (0 modification date, 1 creation date, 2 extension) and writes the
//       listed rows and the recorded boxes to standard output;
//   fault_helper transfer <copy|move> <folder> <source>
//       transfers one file, to be killed in the middle of it.
#include "platform/desktop/failure_text.h"
#include "run_harness.h"

#include <QApplication>

#include <cstdio>

using namespace brelk;
using namespace brelk::faults;

namespace {

TransferMode modeOf(const std::string& text) {
    return text == "move" ? TransferMode::Move : TransferMode::Copy;
}

int usage() {
    std::fputs("usage: fault_helper run <copy|move> <rule> <base> <folder>...\n"
               "       fault_helper transfer <copy|move> <folder> <source>\n",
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
