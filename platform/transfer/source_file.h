// SPDX-License-Identifier: GPL-3.0-or-later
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

// A source looked up through a bare handle (O_PATH), which opens nothing: with the attributes
// the look-up brought.
struct SourceHandle {
    FileDescriptor handle;
    struct stat info;
};

// Looks up the source as a transfer does: only a regular file, through a link when
// `followLink`; the failure is the one the transfer reports.
Result<SourceHandle> lookUpSource(const SourceRef& source, bool followLink);
// Opens the file the handle holds, so it is surely the file looked up (a device or FIFO is
// never opened).
Result<OpenedSource> openLookedUp(const SourceHandle& source);
// Both at once.
Result<OpenedSource> openSource(const SourceRef& source, bool followLink);

} // namespace brelk
