#include "platform/posix/kept_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sysmacros.h>

namespace brelk {

int identifyFolder(KeptFolder& folder) {
    struct statx info {};
    // Identity and mount never change for an open folder: what the system holds will do.
    if (::statx(folder.fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC,
                STATX_TYPE | STATX_INO | STATX_MNT_ID, &info) != 0) {
        return errno;
    }
    folder.info = {};
    folder.info.st_dev = makedev(info.stx_dev_major, info.stx_dev_minor);
    folder.info.st_ino = info.stx_ino;
    folder.info.st_mode = info.stx_mode;
    folder.mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
    return 0;
}

} // namespace brelk
