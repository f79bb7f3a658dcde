// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dates/worker/date_worker.h"

#include "platform/dates/date_protocol.h"
#include "platform/dates/worker/date_taken.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace brelk {

void runDateWorker(int socket, const SandboxLimits& limits,
                   const std::function<TakenDate(int file)>& read) {
    // The time zone's rules are read by name, before the lock-down.
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const SandboxGaps gaps = lockDownDateReader(limits);
    if (!gaps.seccomp.empty()) {
        std::fprintf(stderr, "brelk-read-dates: no syscall filter (%s)\n", gaps.seccomp.c_str());
    }
    // From here on the keeper counts the CPU time this process takes as its files'.
    if (!sendReaderReady(socket)) {
        ::_exit(0);
    }
    while (std::optional<DateRequest> request = receiveDateRequest(socket)) {
        const TakenDate date = read(request->file.get());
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

void runDateWorker(int socket, const SandboxLimits& limits) {
    DateTakenReader reader; // sets Exiv2 up before the lock-down
    runDateWorker(socket, limits, [&reader](int file) { return reader.read(file); });
}

} // namespace brelk
