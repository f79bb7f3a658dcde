// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace brelk {

// Ctrl-C (SIGINT) and SIGTERM as a request to stop: once installed, either signal only sets a
// flag that the running command reads between files, so that the group being written is
// committed and the journal closed before the program ends. Nothing else is done in the handler.
// SIGPIPE is ignored from then on.
void installStopSignals();

// The signal that asked to stop (SIGINT or SIGTERM), or 0 while none has.
int stopSignal();

// Whether descriptor `fd` is a terminal (a progress line is drawn only there).
bool isTerminal(int fd);

} // namespace brelk
