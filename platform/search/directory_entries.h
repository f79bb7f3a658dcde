// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/folder_scan.h"
#include "platform/dates/local_dates.h"

#include <dirent.h>

namespace brelk {

// What one entry of a getdents64 listing of the folder open as `folderFd` is. Where the file
// system gives no type, the entry itself is asked (a link is not followed).
EntryKind entryKindOf(int folderFd, const dirent64& entry);

// The one look-up made for a listed file, `name` in the folder open as `folderFd`: follows links,
// so a link to a file is listed with the times of the file it names. Gone when the name is gone or
// names nothing, Unreadable (with the errno) when it can't be asked.
FileFacts lookUpFile(int folderFd, const char* name, LocalDates& dates);

} // namespace brelk
