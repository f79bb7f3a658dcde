#pragma once

#include "platform/dates/worker/sandbox.h"

#include "core/taken_date.h"

#include <chrono>
#include <functional>

namespace brelk {

struct DateWorkerLimits {
    SandboxLimits sandbox;
    // CPU time one file may take; past it the process ends (SIGPROF), and the sort counts the
    // file as unreadable. A sound file takes milliseconds.
    std::chrono::milliseconds cpuPerFile{500};
};

// The date reader process: locks itself down, then reads the date of every file it is handed on
// `socket` with `read` and answers, until the sort closes the socket; then ends the process.
// Whatever `read` opens by name it must open before: the lock-down comes first.
[[noreturn]] void runDateWorker(int socket, const DateWorkerLimits& limits,
                                const std::function<TakenDate(int file)>& read);

// The same with the reader of photos and videos (DateTakenReader).
[[noreturn]] void runDateWorker(int socket, const DateWorkerLimits& limits);

} // namespace brelk
