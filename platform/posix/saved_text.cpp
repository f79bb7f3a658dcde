// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/saved_text.h"

#include "platform/posix/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace brelk {

// Empties or creates the file, writes the bytes in a loop, then syncs and closes it before
// reporting success. An error after the open removes the file by its path.
Status saveText(const std::string& path, std::string_view bytes) {
    const auto failed = [&path](int error) {
        return Status::failure(failureFromError(error, path, FailureStep::SavingText));
    };
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.valid()) {
        return failed(errno);
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that returns 0 sets no errno, so EIO is reported in its place. The value is
            // taken before unlink, which may change errno.
            const int error = written < 0 ? errno : EIO;
            ::unlink(path.c_str());
            return failed(error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // An error in delayed writing may show up as late as fsync or close, so both are checked.
    const int error = ::fsync(file.get()) == 0 ? file.closeChecked() : errno;
    if (error != 0) {
        ::unlink(path.c_str());
        return failed(error);
    }
    return succeeded();
}

} // namespace brelk
