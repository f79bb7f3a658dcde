#pragma once

#include "core/result.h"
#include "platform/posix/file_descriptor.h"
#include "platform/transfer/source_folders.h"

#include <string>
#include <sys/stat.h>

namespace brelk {

// A path as its folder and its last name ("." for a bare name).
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts splitPath(const std::string& path);

// A source file opened for reading, with its attributes as the open found them.
struct OpenedSource {
    FileDescriptor fd;
    struct stat info;
};

// Opens the source as a transfer does: only a regular file (a device or FIFO is never opened),
// through a link when `followLink`; the failure is the one the transfer reports.
Result<OpenedSource> openSource(const SourceRef& source, bool followLink);

} // namespace brelk
