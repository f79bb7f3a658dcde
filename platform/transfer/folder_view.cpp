// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/folder_view.h"

#include "core/case_fold.h"
#include "core/utf8.h"
#include "platform/posix/cached_stat.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace brelk {

namespace {

// A name as a disk that ignores letter case compares it.
std::string folded(const std::string& name) {
    std::string out;
    for (std::size_t pos = 0; pos < name.size();) {
        appendUtf8(out, foldCase(decodeUtf8(name, pos)));
    }
    return out;
}

} // namespace

ReadOnlyFolderView::ReadOnlyFolderView(FileDescriptor fd, bool exists)
    : fd_(std::move(fd)), exists_(exists) {
    // Without a valid descriptor, identity_ stays zeroed and traits_ keeps its defaults.
    if (fd_.valid()) {
        ::fstat(fd_.get(), &identity_);
        traits_ = fileSystemTraits(fd_.get());
    }
}

int ReadOnlyFolderView::place(const std::string& candidate) {
    // The limit is asked for once and outlives close() and reopen(); -1 turns the length check
    // off.
    if (maxName_ == 0) {
        const long limit = ::fpathconf(fd_.get(), _PC_NAME_MAX);
        maxName_ = limit > 0 ? limit : -1;
    }
    if (maxName_ > 0 && candidate.size() > static_cast<std::size_t>(maxName_)) {
        return ENAMETOOLONG;
    }
    const std::string key = traits_.windowsNames ? folded(candidate) : std::string();
    const std::string& given = traits_.windowsNames ? key : candidate;
    if (given_.contains(given)) {
        return EEXIST;
    }
    // The disk itself answers for its letter case.
    struct stat info {};
    // A folder not made yet has fd_ on a level above it, whose entries say nothing about this one,
    // so only given_ counts. A released name skips the disk, which still shows the old file.
    // given_ was checked first, so after release("a.jpg") the first place("a.jpg") returns 0 and
    // the second EEXIST.
    if (exists_ && !released_.contains(given) &&
        cachedStat(fd_.get(), candidate.c_str(), AT_SYMLINK_NOFOLLOW, info) == 0) {
        return EEXIST;
    }
    given_.insert(given);
    return 0;
}

void ReadOnlyFolderView::release(const std::string& name) {
    released_.insert(traits_.windowsNames ? folded(name) : name);
}

} // namespace brelk
