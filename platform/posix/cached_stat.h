// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

namespace brelk {

// fstatat that takes what the system already holds about the file: on a network disk
// (NFS, SMB, FUSE) the attributes a look-up or an open just brought, without another round
// trip to ask again. For what can't be stale: the identity and type of the file a name was just
// looked up as, the attributes of a file just created or opened. A check that the file didn't
// change meanwhile asks the disk (fstat). Returns 0 or the errno.
int cachedStat(int folder, const char* name, int flags, struct stat& info);

} // namespace brelk
