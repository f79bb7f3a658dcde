#include "platform/dates/worker/date_worker.h"

#include "platform/dates/date_protocol.h"
#include "platform/dates/worker/date_taken.h"

#include <cstdio>
#include <ctime>
#include <sys/time.h>
#include <unistd.h>

namespace brelk {

namespace {

void armCpuTimer(std::chrono::milliseconds cpu) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(cpu).count();
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(micros / 1'000'000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1'000'000);
    ::setitimer(ITIMER_PROF, &timer, nullptr);
}

} // namespace

void runDateWorker(int socket, const DateWorkerLimits& limits,
                   const std::function<TakenDate(int file)>& read) {
    // The time zone's rules are read by name, before the lock-down.
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const SandboxGaps gaps = lockDownDateReader(limits.sandbox);
    if (!gaps.seccomp.empty()) {
        std::fprintf(stderr, "brelk-read-dates: no syscall filter (%s)\n", gaps.seccomp.c_str());
    }
    while (std::optional<DateRequest> request = receiveDateRequest(socket)) {
        armCpuTimer(limits.cpuPerFile);
        const TakenDate date = read(request->file.get());
        armCpuTimer(std::chrono::milliseconds(0));
        request->file.reset();
        if (!sendDateReply(socket, request->serial, date)) {
            break;
        }
    }
    // Not exit(): nothing of the runtime's teardown is needed, and a leak check could not run.
    ::_exit(0);
}

} // namespace brelk

namespace brelk {

void runDateWorker(int socket, const DateWorkerLimits& limits) {
    DateTakenReader reader; // sets Exiv2 up before the lock-down
    runDateWorker(socket, limits, [&reader](int file) { return reader.read(file); });
}

} // namespace brelk
