#include "platform/posix/file_identity.h"

namespace brelk {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool changedSince(const struct stat& before, const struct stat& after) {
    return !sameFile(before, after) || before.st_size != after.st_size ||
           before.st_mtim.tv_sec != after.st_mtim.tv_sec ||
           before.st_mtim.tv_nsec != after.st_mtim.tv_nsec ||
           before.st_ctim.tv_sec != after.st_ctim.tv_sec ||
           before.st_ctim.tv_nsec != after.st_ctim.tv_nsec;
}

} // namespace brelk
