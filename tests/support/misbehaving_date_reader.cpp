// A date reader for the tests that misbehaves on demand, locked down and limited as the real one
// is: a file that starts with "CRASH" makes it abort, "SPIN" spin on the CPU, "WAIT" wait
// without end, "GARBAGE" answer what was not asked, "MEMORY" ask for more memory than it may
// have; "DATE yyyy-mm-dd" gives that date; anything else none.
#include "platform/dates/worker/date_worker.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSocket = 3;

int number(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

brelk::TakenDate misbehave(int file) {
    char head[32] = {};
    const ssize_t got = ::pread(file, head, sizeof head - 1, 0);
    const std::string_view text(head, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (text.starts_with("CRASH")) {
        std::abort();
    }
    if (text.starts_with("SPIN")) {
        volatile unsigned long spin = 0;
        for (;;) {
            spin = spin + 1;
        }
    }
    if (text.starts_with("WAIT")) {
        char byte = 0;
        ::recv(kSocket, &byte, 1, MSG_PEEK); // the sort sends nothing before an answer
    }
    if (text.starts_with("GARBAGE")) {
        const char noise[] = "not an answer";
        ::send(kSocket, noise, sizeof noise, MSG_NOSIGNAL);
    }
    if (text.starts_with("MEMORY")) {
        std::vector<char> huge(std::size_t{4} << 30, 'x');
        return brelk::TakenDate::of({2000 + huge[12345] % 2, 1, 1});
    }
    if (text.starts_with("DATE ") && text.size() >= 15) {
        return brelk::TakenDate::of(
            {number(text.substr(5, 4)), number(text.substr(10, 2)), number(text.substr(13, 2))});
    }
    return brelk::TakenDate::none();
}

} // namespace

int main(int argc, char* argv[]) {
    brelk::DateWorkerLimits limits;
    if (argc == 3) {
        limits.cpuPerFile = std::chrono::milliseconds(number(argv[1]));
        limits.sandbox.memoryBytes = static_cast<std::uint64_t>(number(argv[2])) << 20;
    }
    brelk::runDateWorker(kSocket, limits, misbehave);
}
