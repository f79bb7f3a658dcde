// SPDX-License-Identifier: GPL-3.0-or-later
// brelk-read-dates: the sandboxed process that reads the dates photos and videos were taken. The
// sort starts it as `brelk-read-dates MEMORY_MIB` with its socket as descriptor 3.
#include "platform/dates/worker/date_worker.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool readNumber(std::string_view text, long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

} // namespace

int main(int argc, char* argv[]) {
    constexpr int kSocket = 3;
    long memoryMib = 0;
    struct stat socket {};
    if (argc != 2 || !readNumber(argv[1], memoryMib) || ::fstat(kSocket, &socket) != 0 ||
        !S_ISSOCK(socket.st_mode)) {
        std::fputs(
            "brelk-read-dates: a helper that brelk starts for itself; not to be run by hand\n",
            stderr);
        return 2;
    }
    ::close_range(kSocket + 1, ~0U, 0);
    brelk::SandboxLimits limits;
    limits.memoryBytes = static_cast<std::uint64_t>(memoryMib) << 20;
    brelk::runDateWorker(kSocket, limits);
}
