// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/posix/file_descriptor.h"
#include "platform/posix/kept_folder.h"
#include "platform/posix/open_folder.h"

#include <string>
#include <utility>

namespace brelk::testing {

// A destination folder opened as the sort opens it, for a TransferGroup's stage().
struct Destination {
    std::string path;
    FileDescriptor fd;
    KeptFolder kept;

    explicit Destination(std::string folder) : path(std::move(folder)), fd(openFolder(path)) {
        kept.fd = fd.get();
        if (fd.valid()) {
            identifyFolder(kept);
        }
    }
};

} // namespace brelk::testing
