// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/name_placement.h"

#include "core/collision_name.h"
#include "core/windows_names.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/kept_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace brelk {

namespace {

constexpr unsigned kMaxNumber = 1'000'000;

// Errors a disk gives for a name it refuses for its characters: exFAT through FUSE says ENOENT,
// FAT through FUSE EPERM, the kernel's drivers EINVAL.
bool refusedName(int error) {
    return error == EINVAL || error == EPERM || error == ENOENT || error == EILSEQ;
}

} // namespace

int NamePlacer::rename(int fromFolder, const char* from, int toFolder, const char* to) {
    if (method_ == Method::RenameNoReplace) {
        if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) {
            return 0;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return errno;
        }
        method_ = Method::Link;
    }
    if (method_ == Method::Link) {
        if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
            if (::unlinkat(fromFolder, from, 0) != 0) {
                const int error = errno;
                ::unlinkat(toFolder, to, 0);
                return error;
            }
            return 0;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
            return errno;
        }
        method_ = Method::Reservation;
    }
    return renameByReservation(fromFolder, from, toFolder, to);
}

int NamePlacer::renameByReservation(int fromFolder, const char* from, int toFolder,
                                    const char* to) {
    struct stat reserved {};
    {
        const FileDescriptor reservation(
            ::openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!reservation.valid()) {
            return errno;
        }
        if (::fstat(reservation.get(), &reserved) != 0) {
            const int error = errno;
            ::unlinkat(toFolder, to, 0);
            return error;
        }
    }
    // Only our own empty reservation may be replaced: should someone have put a file of theirs
    // under the name meanwhile, the name counts as taken and their file stays.
    struct stat now {};
    if (::fstatat(toFolder, to, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != reserved.st_dev ||
        now.st_ino != reserved.st_ino || now.st_size != 0) {
        return EEXIST;
    }
    if (::renameat(fromFolder, from, toFolder, to) != 0) {
        const int error = errno;
        ::unlinkat(toFolder, to, 0);
        return error;
    }
    return 0;
}

Result<std::string> placeUnderFreeName(int folderFd, const std::string& folderPath,
                                       const std::string& name, const FileSystemTraits& traits,
                                       const std::function<int(const std::string&)>& place) {
    using R = Result<std::string>;
    std::string base = traits.windowsNames ? windowsSafeName(name) : name;
    bool madeSafe = base != name;
    // The file system rejects a name over its limit; only then is the limit looked up, which
    // spares a pathconf for every ordinary name.
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
    bool limitKnown = false;
    for (unsigned number = 1; number <= kMaxNumber;) {
        const auto candidate = collisionName(base, number, maxBytes);
        if (!candidate) {
            return R::failure(failureOf(FailureKind::NoFreeName));
        }
        const int error = place(*candidate);
        if (error == 0) {
            return R::success(*candidate);
        }
        if (error == EEXIST) {
            ++number;
            continue;
        }
        // The file is there but its folder is not: the user must be told which one went, and
        // where.
        if (error == ENOENT) {
            if (std::optional<Failure> gone = folderGoneFailure(error, folderFd, folderPath)) {
                return R::failure(std::move(*gone));
            }
        }
        if (error == ENAMETOOLONG && !limitKnown) {
            limitKnown = true;
            const long limit = ::fpathconf(folderFd, _PC_NAME_MAX);
            if (limit > 0 && static_cast<std::size_t>(limit) < maxBytes) {
                maxBytes = static_cast<std::size_t>(limit);
                continue;
            }
        }
        if (refusedName(error) && !madeSafe) {
            madeSafe = true;
            std::string safe = windowsSafeName(base);
            if (safe != base) {
                base = std::move(safe);
                number = 1;
                continue;
            }
        }
        // A name made safe for the disk is named: the user looks for the name given.
        return R::failure(base != name ? failureFromError(error, *candidate, FailureStep::SafeName)
                                       : failureFromError(error));
    }
    return R::failure(failureOf(FailureKind::NoFreeName));
}

std::optional<Failure> folderGoneFailure(int error, int folderFd, const std::string& folderPath) {
    if (error != ENOENT) {
        // A disk may answer a call in a removed folder with another errno (ext4 gave EPERM for
        // a temporary made there); a renamed folder on such a disk still takes its files.
    } else if (std::string renamed = folderRenamedTo(folderFd, folderPath); !renamed.empty()) {
        return failureOf(FailureKind::FolderRenamed, std::move(renamed));
    }
    if (folderRemoved(folderFd)) {
        return failureFromError(ENOENT, folderPath, FailureStep::PlacingInFolder);
    }
    return std::nullopt;
}

Result<std::string> placeUnderExactName(int folderFd, const std::string& folderPath,
                                        const std::string& name,
                                        const std::function<int(const std::string&)>& place) {
    using R = Result<std::string>;
    const int error = place(name);
    if (error == 0) {
        return R::success(name);
    }
    const std::string path = folderPath.empty() || folderPath.back() == '/'
                                 ? folderPath + name
                                 : folderPath + "/" + name;
    if (error == EEXIST) {
        return R::failure(failureOf(FailureKind::NameTaken, path));
    }
    if (error == ENOENT) {
        if (std::optional<Failure> gone = folderGoneFailure(error, folderFd, folderPath)) {
            return R::failure(std::move(*gone));
        }
    }
    return R::failure(failureFromError(error));
}

} // namespace brelk
