// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/dates/worker/sandbox.h"

#include "core/taken_date.h"

#include <functional>

namespace brelk {

// The date reader process: locks itself down, says on `socket` that it is ready, then reads the
// date of every file it is handed there with `read` and answers, until the sort closes the
// socket; then ends the process. Whatever `read` opens by name it must open before: the
// lock-down comes first. The CPU time each file may take is the keeper's to measure.
[[noreturn]] void runDateWorker(int socket, const SandboxLimits& limits,
                                const std::function<TakenDate(int file)>& read);

// The same with the reader of photos and videos (DateTakenReader).
[[noreturn]] void runDateWorker(int socket, const SandboxLimits& limits);

} // namespace brelk
