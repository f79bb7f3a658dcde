// SPDX-License-Identifier: GPL-3.0-or-later
// A date reader for the tests that misbehaves on demand, locked down and limited as the real one
// is: a file that starts with "CRASH" makes it abort, "SPIN" spin on the CPU, "WAIT" wait
// without end, "GARBAGE" answer what was not asked, "MEMORY" ask for more memory than it may
// have, "UNLIMIT" try to switch off every CPU limit it might have and spin; "DATE yyyy-mm-dd"
// gives that date, found in EXIF ("DATE yyyy-mm-dd XMP": in XMP, "... VIDEO": a video's
// header); anything else none.
#include "platform/dates/worker/date_worker.h"

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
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
    if (text.starts_with("UNLIMIT")) {
        // What a reader taken over would try, each refused; spinning on, it must still end.
        const itimerval never{};
        ::syscall(SYS_setitimer, ITIMER_PROF, &never, nullptr);
        const rlimit unbounded{RLIM_INFINITY, RLIM_INFINITY};
        ::syscall(SYS_prlimit64, 0, RLIMIT_CPU, &unbounded, nullptr);
        sigset_t profiling;
        sigemptyset(&profiling);
        sigaddset(&profiling, SIGPROF);
        sigaddset(&profiling, SIGXCPU);
        ::sigprocmask(SIG_BLOCK, &profiling, nullptr);
    }
    if (text.starts_with("SPIN") || text.starts_with("UNLIMIT")) {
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
        return brelk::TakenDate::of({2000 + huge[12345] % 2, 1, 1}, brelk::TakenFrom::Exif);
    }
    if (text.starts_with("DATE ") && text.size() >= 15) {
        const std::string_view from = text.substr(15);
        return brelk::TakenDate::of(
            {number(text.substr(5, 4)), number(text.substr(10, 2)), number(text.substr(13, 2))},
            from.starts_with(" XMP")     ? brelk::TakenFrom::Xmp
            : from.starts_with(" VIDEO") ? brelk::TakenFrom::Video
                                         : brelk::TakenFrom::Exif);
    }
    return brelk::TakenDate::none();
}

} // namespace

int main(int argc, char* argv[]) {
    brelk::SandboxLimits limits;
    if (argc == 2) {
        limits.memoryBytes = static_cast<std::uint64_t>(number(argv[1])) << 20;
    }
    brelk::runDateWorker(kSocket, limits, misbehave);
}
