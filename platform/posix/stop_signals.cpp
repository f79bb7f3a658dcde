// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/stop_signals.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace brelk {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");

extern "C" void onStopSignal(int signal) {
    int none = 0;
    // The first signal names the exit status; another one after it changes nothing.
    received.compare_exchange_strong(none, signal);
}

} // namespace

void installStopSignals() {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted: a read or write the signal falls into is not cut short with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A reader of the output that went away (`brelk sort ... | head`) must not end a sort
    // between a copy and its source's removal: the write fails, the sort goes on.
    ::signal(SIGPIPE, SIG_IGN);
}

int stopSignal() {
    return received.load();
}

bool isTerminal(int fd) {
    return ::isatty(fd) == 1;
}

} // namespace brelk
