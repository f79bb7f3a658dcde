// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/result.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/kept_folder.h"

#include <string>

namespace brelk {

// A source as its opened folder and its name there. Every step names the file relative to the
// folder, so that a path longer than one system call takes (the search lists such paths) works
// like any other.
struct SourceRef {
    int folder; // AT_FDCWD: the name is the whole path
    std::string name;

    int at() const { return folder; }
};

// Opens the folders that sources are in, as bare handles (O_PATH). The last one stays open: the
// next source in the same folder needs no call, and one in a folder below it is reached from it
// a level at a time, so that a sort through a deep tree (listed depth first) never walks again
// from "/" for every file.
class SourceFolders {
public:
    // The open folder at `path`, or the reason it can't be opened.
    Result<int> open(const std::string& path);
    // The identity of the folder open now, asked once per folder; null if it can't be had.
    const KeptFolder* identity();

private:
    std::string path_;
    FileDescriptor fd_;
    KeptFolder identity_;
    bool infoKnown_ = false;
};

} // namespace brelk
